#include "engine/platform/UserDefault.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Reads a whole file; errno is left set when it returns false.
bool readAll(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bytes.clear();
    std::uint8_t buffer[16384];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (count == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Writes bytes to path and syncs them; errno is left set when it returns false.
bool writeSyncedCopy(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    return ::close(fd) == 0;
}

} // namespace

UserDefault& UserDefault::instance() {
    static UserDefault store;
    return store;
}

void UserDefault::resetForTests(std::string directory) {
    UserDefault& store = instance();
    std::lock_guard lock(store.mutex);
    store.loaded = false;
    store.requestedDirectory = std::move(directory);
    store.path.clear();
    store.fileIsGood = false;
    store.values.clear();
    store.faultHook = nullptr;
}

void UserDefault::setFaultHookForTests(FaultHook hook) {
    UserDefault& store = instance();
    std::lock_guard lock(store.mutex);
    store.faultHook = std::move(hook);
}

std::string UserDefault::filePath() {
    std::lock_guard lock(mutex);
    loadLocked();
    return path;
}

bool UserDefault::getBoolForKey(std::string_view key, bool defaultValue) {
    std::lock_guard lock(mutex);
    loadLocked();
    const auto found = values.find(key);
    if (found == values.end()) {
        return defaultValue;
    }
    if (const bool* flag = std::get_if<bool>(&found->second)) {
        return *flag;
    }
    return std::get<std::int32_t>(found->second) != 0;
}

std::int32_t UserDefault::getIntegerForKey(std::string_view key, std::int32_t defaultValue) {
    std::lock_guard lock(mutex);
    loadLocked();
    const auto found = values.find(key);
    if (found == values.end()) {
        return defaultValue;
    }
    if (const bool* flag = std::get_if<bool>(&found->second)) {
        return *flag ? 1 : 0;
    }
    return std::get<std::int32_t>(found->second);
}

void UserDefault::setBoolForKey(std::string_view key, bool value) {
    if (key.empty()) {
        LOG_WARN("engine", "UserDefault: a value with an empty key was not stored");
        return;
    }
    {
        std::lock_guard lock(mutex);
        loadLocked();
        values.insert_or_assign(std::string(key), value);
    }
    Trace::storeSet(key, value);
}

void UserDefault::setIntegerForKey(std::string_view key, std::int32_t value) {
    if (key.empty()) {
        LOG_WARN("engine", "UserDefault: a value with an empty key was not stored");
        return;
    }
    {
        std::lock_guard lock(mutex);
        loadLocked();
        values.insert_or_assign(std::string(key), value);
    }
    Trace::storeSet(key, value);
}

bool UserDefault::flush() {
    Trace::storeFlush();
    std::lock_guard lock(mutex);
    loadLocked();
    return flushLocked();
}

void UserDefault::loadLocked() {
    if (loaded) {
        return;
    }
    loaded = true;
    std::string folder =
        requestedDirectory.empty() ? FileUtils::instance().writablePath() : requestedDirectory;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    path = folder + fileName;
    values.clear();
    fileIsGood = false;

    bool existed = false;
    if (loadCopy(path, existed)) {
        fileIsGood = true;
        return;
    }
    if (!existed) {
        return;
    }
    const std::string backup = path + ".bak";
    bool backupExisted = false;
    if (loadCopy(backup, backupExisted)) {
        LOG_WARN("engine", "UserDefault: restored %zu values from the backup %s", values.size(),
                 backup.c_str());
    } else {
        LOG_WARN("engine", "UserDefault: no good backup at %s; starting empty", backup.c_str());
    }
}

bool UserDefault::loadCopy(const std::string& file, bool& existed) {
    std::vector<std::uint8_t> bytes;
    if (!readAll(file, bytes)) {
        existed = errno != ENOENT;
        if (existed) {
            moveAside(file, std::string("cannot read it: ") + std::strerror(errno));
        }
        return false;
    }
    existed = true;
    std::string error;
    auto parsed = StoreFile::parse(bytes, error);
    if (!parsed) {
        moveAside(file, error);
        return false;
    }
    values = std::move(*parsed);
    return true;
}

void UserDefault::moveAside(const std::string& file, const std::string& reason) {
    for (int n = 1; n < 10000; ++n) {
        const std::string target = file + ".damaged-" + std::to_string(n);
        if (exists(target)) {
            continue;
        }
        // link() refuses an existing target, so an earlier damaged copy is never replaced;
        // rename() is the fallback on file systems without hard links.
        bool moved = ::link(file.c_str(), target.c_str()) == 0 && ::unlink(file.c_str()) == 0;
        if (!moved && errno == EEXIST) {
            continue;
        }
        if (!moved && !exists(target)) {
            moved = ::rename(file.c_str(), target.c_str()) == 0;
        }
        if (moved) {
            LOG_WARN("engine", "UserDefault: %s is damaged (%s); kept it as %s", file.c_str(),
                     reason.c_str(), target.c_str());
        } else {
            LOG_ERROR("engine", "UserDefault: %s is damaged (%s) and could not be moved aside: %s",
                      file.c_str(), reason.c_str(), std::strerror(errno));
        }
        return;
    }
    LOG_ERROR("engine", "UserDefault: %s is damaged (%s); too many damaged copies to keep it",
              file.c_str(), reason.c_str());
}

bool UserDefault::injectedFault(FlushStep step) const {
    if (!faultHook) {
        return false;
    }
    const int error = faultHook(step);
    if (error == 0) {
        return false;
    }
    errno = error;
    return true;
}

bool UserDefault::flushLocked() {
    const std::vector<std::uint8_t> bytes = StoreFile::serialize(values);
    const std::string temporary = path + ".tmp";
    const auto fail = [&](const char* what, const std::string& file, int error) {
        LOG_ERROR("engine", "UserDefault: flush of %s failed: %s %s: %s", path.c_str(), what,
                  file.c_str(), std::strerror(error));
        return false;
    };

    const int fd = injectedFault(FlushStep::OpenTemporary)
                       ? -1
                       : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("cannot create", temporary, errno);
    }
    const auto abandon = [&](const char* what) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(what, temporary, error);
    };
    if (injectedFault(FlushStep::Write) || !writeAll(fd, bytes)) {
        return abandon("cannot write");
    }
    if (injectedFault(FlushStep::SyncFile) || ::fsync(fd) != 0) {
        return abandon("cannot sync");
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail("cannot close", temporary, error);
    }

    // The file about to be replaced becomes the backup: a hard link swapped in by rename keeps a
    // whole copy at every instant; a synced copy where links are not supported.
    if (fileIsGood) {
        const std::string backup = path + ".bak";
        const std::string backupTemporary = backup + ".tmp";
        ::unlink(backupTemporary.c_str());
        bool linked = ::link(path.c_str(), backupTemporary.c_str()) == 0;
        if (!linked) {
            std::vector<std::uint8_t> old;
            linked = readAll(path, old) && writeSyncedCopy(backupTemporary, old);
        }
        if (!linked || ::rename(backupTemporary.c_str(), backup.c_str()) != 0) {
            LOG_WARN("engine", "UserDefault: could not keep a backup at %s: %s", backup.c_str(),
                     std::strerror(errno));
            ::unlink(backupTemporary.c_str());
        }
    }

    if (injectedFault(FlushStep::Rename) || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail("cannot rename", temporary, error);
    }
    fileIsGood = true;

    const std::string folder = folderOf(path);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return fail("cannot open the folder", folder, errno);
    }
    if (injectedFault(FlushStep::SyncFolder) || ::fsync(folderFd) != 0) {
        const int error = errno;
        ::close(folderFd);
        return fail("cannot sync the folder", folder, error);
    }
    ::close(folderFd);
    return true;
}

} // namespace engine
