/*
 * Replaces, copies and reads whole files with direct system calls. Writers prepare a temporary
 * name in the target's folder and rename it into place, so readers of the target see the old file
 * or the new one. Most steps first ask refused(), which lets a test hook fail them through errno
 * just as the system would. Helpers leave errno for the caller, which turns it into text before
 * any cleanup can change it.
 */
#include "engine/platform/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Guards hook, since a std::function may not be copied while another thread assigns it.
std::mutex hookMutex;
DurableFile::OperationHook hook;
// Read without the lock on every call: the hook is for tests, so the common path stays free.
std::atomic<bool> hookInstalled{false};

// Asks the test hook about an operation; true (with errno set) when it is to fail.
bool refused(FileOperation::Kind kind, const std::string& path, const std::string& target = {},
             std::uint64_t offset = 0, std::span<const std::uint8_t> data = {}) {
    if (!hookInstalled.load(std::memory_order_acquire)) {
        return false;
    }
    DurableFile::OperationHook current;
    {
        std::lock_guard lock(hookMutex);
        // The hook is copied and then called outside the lock, so it may itself install or remove
        // a hook without deadlock.
        current = hook;
    }
    // The hook can be removed between the flag test and the lock, and calling an empty
    // std::function throws.
    if (!current) {
        return false;
    }
    const int error = current(FileOperation{kind, path, target, offset, data});
    if (error == 0) {
        return false;
    }
    errno = error;
    return true;
}

std::string failure(const char* what, const std::string& file, int error) {
    return std::string(what) + " " + file + ": " + std::strerror(error);
}

// Keeps the trailing slash: "saves/a.dat" gives "saves/", "/a" gives "/", and a bare "a.dat" gives
// "./".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

constexpr std::string_view temporaryMark = ".tmp-";
constexpr std::size_t randomDigits = 16;

// path + ".tmp-" + 16 hex digits that nobody can guess ahead of the call.
std::string temporaryNameFor(const std::string& path) {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No entropy yet (early boot): still unique within the process and unlikely elsewhere.
        static std::atomic<std::uint64_t> counter{0};
        // The counter keeps two calls apart when they read the same clock value.
        bits = static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<std::uint64_t>(::getpid()) << 40) ^ counter.fetch_add(1) * 0x9E37;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string name = path;
    name += temporaryMark;
    // Takes four bits per digit, lowest first, so 16 digits use all 64 bits: 0x1f becomes "f1" and
    // fourteen zeros.
    for (std::size_t i = 0; i < randomDigits; ++i) {
        name += hex[(bits >> (4 * i)) & 0xF];
    }
    return name;
}

constexpr int namingAttempts = 16;

// Creates a new file at a fresh temporary name beside path: O_EXCL never opens an existing
// name, and O_NOFOLLOW never follows a link planted at it.
int createTemporary(const std::string& path, std::string& name) {
    // Only a name that already exists earns another try; other errors end the loop at once. The
    // last name tried stays in name, so the caller's error can show it.
    for (int attempt = 0; attempt < namingAttempts; ++attempt) {
        name = temporaryNameFor(path);
        if (refused(FileOperation::Kind::Create, name)) {
            return -1;
        }
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// write() may take fewer bytes than asked, so the loop resumes at done: if 6 of 10 bytes go in,
// the next round writes 4 at offset 6. Empty input succeeds without a write.
bool writeAll(int fd, const std::string& name, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto rest = bytes.subspan(done);
        if (refused(FileOperation::Kind::Write, name, {}, done, rest)) {
            return false;
        }
        const ssize_t count = ::write(fd, rest.data(), rest.size());
        if (count < 0) {
            // An interrupted call wrote nothing, so the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

void removeTemporary(const std::string& name) {
    // Saved so that the cleanup does not replace the error that led to it.
    const int error = errno;
    if (!refused(FileOperation::Kind::Unlink, name)) {
        ::unlink(name.c_str());
    }
    errno = error;
}

// Syncing a file does not cover its name in the folder; this makes a finished rename durable.
bool syncFolder(const std::string& folder, std::string& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = failure("cannot open the folder", folder, errno);
        return false;
    }
    if (refused(FileOperation::Kind::SyncFolder, folder) || ::fsync(fd) != 0) {
        error = failure("cannot sync the folder", folder, errno);
        ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Expects that plain files and folders have already been ruled out.
const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a plain file";
}

} // namespace

DurableFile::ReadOutcome DurableFile::readRegularFile(const std::string& path, std::size_t maxBytes,
                                                      std::vector<std::uint8_t>& bytes,
                                                      std::string& reason) {
    // O_NOFOLLOW concerns the last part of the path only; links among its parent folders are still
    // followed. O_NONBLOCK lets the open of a FIFO without a writer return at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (error == ENOENT) {
            // reason is left untouched here, and keepCopy relies on that to report a file that is
            // gone.
            return ReadOutcome::Missing;
        }
        // ELOOP can also come from links among the parent folders, so lstat confirms that this
        // name is itself a link.
        if (error == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            reason = "not a regular file (a symbolic link)";
        } else {
            reason = std::string("cannot read it: ") + std::strerror(error);
        }
        return ReadOutcome::Refused;
    }
    // Callers build the text before this closes the descriptor, so errno still belongs to the call
    // that failed.
    const auto refuse = [&](std::string why) {
        ::close(fd);
        reason = std::move(why);
        return ReadOutcome::Refused;
    };
    struct stat info {};
    // Examines the open descriptor, not the path, so the file checked is the file read even if the
    // name is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        return refuse(std::string("cannot read it: ") + std::strerror(errno));
    }
    // A folder opens for reading without error, so it has to be turned away here.
    if (S_ISDIR(info.st_mode)) {
        return refuse(std::string("cannot read it: ") + std::strerror(EISDIR));
    }
    if (!S_ISREG(info.st_mode)) {
        return refuse(std::string("not a regular file (") + kindOf(info.st_mode) + ")");
    }
    const auto tooLarge = [&](std::uintmax_t size) {
        return refuse("too large (" + std::to_string(size) + " bytes, more than " +
                      std::to_string(maxBytes) + ")");
    };
    // The limit is inclusive: with maxBytes 100, a file of 100 bytes passes and one of 101 is
    // refused.
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return tooLarge(static_cast<std::uintmax_t>(info.st_size));
    }
    // Until this point a refusal leaves the caller's bytes alone; a later one may leave part of
    // the file in them.
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[16384];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return refuse(std::string("cannot read it: ") + std::strerror(errno));
        }
        if (count == 0) {
            break;
        }
        // The size is checked after each block, so bytes can pass maxBytes by at most one buffer,
        // 16384 bytes.
        bytes.insert(bytes.end(), buffer, buffer + count);
        // It grew while being read.
        if (bytes.size() > maxBytes) {
            return tooLarge(bytes.size());
        }
    }
    ::close(fd);
    return ReadOutcome::Read;
}

bool DurableFile::replace(const std::string& path, std::span<const std::uint8_t> bytes,
                          std::string& error) {
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) {
        error = failure("cannot create", temporary, errno);
        return false;
    }
    const auto abandon = [&](const char* what) {
        error = failure(what, temporary, errno);
        ::close(fd);
        removeTemporary(temporary);
        return false;
    };
    if (!writeAll(fd, temporary, bytes)) {
        return abandon("cannot write");
    }
    // The data must reach the disk before the rename, or a power cut could leave the new name on
    // incomplete content.
    if (refused(FileOperation::Kind::SyncFile, temporary) || ::fsync(fd) != 0) {
        return abandon("cannot sync");
    }
    // Does not go through abandon, which would close the descriptor a second time; by then its
    // number could belong to a file another thread opened.
    if (::close(fd) != 0) {
        error = failure("cannot close", temporary, errno);
        removeTemporary(temporary);
        return false;
    }
    if (refused(FileOperation::Kind::Rename, temporary, path) ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = failure("cannot rename", temporary, errno);
        removeTemporary(temporary);
        return false;
    }
    // The temporary name is gone after the rename, so a failure here has nothing to remove.
    return syncFolder(folderOf(path), error);
}

bool DurableFile::keepCopy(const std::string& path, const std::string& copy, std::string& error) {
    std::string temporary;
    bool linked = false;
    // link() cannot replace an existing copy, so the link is made under a temporary name and
    // renamed over it.
    for (int attempt = 0; attempt < namingAttempts && !linked; ++attempt) {
        temporary = temporaryNameFor(copy);
        // link() never follows or replaces an existing name.
        linked = !refused(FileOperation::Kind::Link, path, temporary) &&
                 ::link(path.c_str(), temporary.c_str()) == 0;
        // errno comes from the hook or from link(); only a taken name is worth another random one.
        if (!linked && errno != EEXIST) {
            break;
        }
    }
    if (!linked) {
        // No hard links here (or the name could not be made): a copy of the bytes instead.
        std::vector<std::uint8_t> bytes;
        std::string reason;
        // The largest possible limit is passed because a copy has no size bound of its own.
        if (readRegularFile(path, std::numeric_limits<std::size_t>::max(), bytes, reason) !=
            ReadOutcome::Read) {
            error = "cannot copy " + path + ": " + (reason.empty() ? "it is gone" : reason);
            return false;
        }
        return replace(copy, bytes, error);
    }
    if (refused(FileOperation::Kind::Rename, temporary, copy) ||
        ::rename(temporary.c_str(), copy.c_str()) != 0) {
        error = failure("cannot rename", temporary, errno);
        removeTemporary(temporary);
        return false;
    }
    return true;
}

// Judges the name alone, without looking at the disk. For "/d/x" a match has 4 + 5 + 16 = 25
// characters, ending in lowercase hex digits. The length is tested first, which keeps the later
// positions within the string.
bool DurableFile::isTemporaryNameOf(const std::string& candidate, const std::string& path) {
    if (candidate.size() != path.size() + temporaryMark.size() + randomDigits ||
        !candidate.starts_with(path) ||
        candidate.compare(path.size(), temporaryMark.size(), temporaryMark) != 0) {
        return false;
    }
    for (std::size_t i = path.size() + temporaryMark.size(); i < candidate.size(); ++i) {
        const char c = candidate[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

void DurableFile::setOperationHookForTests(OperationHook newHook) {
    std::lock_guard lock(hookMutex);
    hook = std::move(newHook);
    // Stored after the hook is in place; the release pairs with the acquire in refused().
    hookInstalled.store(static_cast<bool>(hook), std::memory_order_release);
}

} // namespace engine
