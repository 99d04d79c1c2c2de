/*
 * Keeps settings in a map in memory that is filled from disk on first use and written back by
 * flush. loadLocked runs under the mutex ahead of any lookup, set or flush, and does its work once
 * until useFolder resets it. Loading tries the store file, then the backup if the store was there
 * but unusable; each unusable copy goes to moveAside. fileIsGood ties loading to flushing: it
 * decides whether the file on disk may become the new backup.
 */
#include "engine/platform/UserDefault.h"

#include "engine/base/Current.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/DurableFile.h"
#include "engine/platform/FileUtils.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// lstat does not follow links, so a dangling link also counts as present and its name is not taken
// for a free one.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

UserDefault& UserDefault::instance() {
    return Current<UserDefault>::get("UserDefault");
}

// Sets that were not flushed are lost here. The new folder is not touched until the next call
// finds loaded false.
void UserDefault::useFolder(std::string directory) {
    std::lock_guard lock(mutex);
    loaded = false;
    requestedDirectory = std::move(directory);
    path.clear();
    fileIsGood = false;
    values.clear();
}

std::string UserDefault::filePath() {
    std::lock_guard lock(mutex);
    loadLocked();
    return path;
}

bool UserDefault::getBoolForKey(std::string_view key, bool defaultValue) {
    std::lock_guard lock(mutex);
    loadLocked();
    // The map compares with std::less<>, so the string_view is looked up without building a
    // std::string.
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
        // The inner block releases the mutex before the trace call. insert_or_assign replaces the
        // type along with the value: a key that held the integer 5 holds a bool afterwards.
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
    bool done = false;
    {
        std::lock_guard lock(mutex);
        // Without this load, a flush as the very first call would write an empty map over the
        // stored values. The mutex stays held through the disk write, so gets and sets on other
        // threads wait for it.
        loadLocked();
        done = flushLocked();
    }
    // The trace says what reached the disk: a failed flush is only logged.
    if (done) {
        Trace::storeFlush();
    }
    return done;
}

// The caller must hold the mutex: path, values and fileIsGood change here without locking.
void UserDefault::loadLocked() {
    if (loaded) {
        return;
    }
    // Set before the work, so a load that finds nothing usable is not repeated on every call.
    loaded = true;
    std::string folder =
        requestedDirectory.empty() ? FileUtils::instance().writablePath() : requestedDirectory;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    path = folder + fileName;
    values.clear();
    fileIsGood = false;
    // Must follow the assignment of path, from which the folder and the temporary names are worked
    // out.
    removeStaleTemporaries();

    bool existed = false;
    if (loadCopy(path, existed)) {
        fileIsGood = true;
        return;
    }
    // A missing store starts empty without a look at the backup.
    if (!existed) {
        return;
    }
    const std::string backup = path + ".bak";
    bool backupExisted = false;
    // fileIsGood stays false after a restore, so the next flush does not copy anything over the
    // backup these values came from. Once that flush succeeds, later ones keep backups again.
    if (loadCopy(backup, backupExisted)) {
        LOG_WARN("engine", "UserDefault: restored %zu values from the backup %s", values.size(),
                 backup.c_str());
    } else {
        LOG_WARN("engine", "UserDefault: no good backup at %s; starting empty", backup.c_str());
    }
}

// Replaces values only after a complete parse. existed separates a missing file, which is left
// alone, from an unusable one, which is moved aside.
bool UserDefault::loadCopy(const std::string& file, bool& existed) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    const auto outcome = DurableFile::readRegularFile(file, maxFileBytes, bytes, error);
    existed = outcome != DurableFile::ReadOutcome::Missing;
    if (outcome == DurableFile::ReadOutcome::Read) {
        auto parsed = StoreFile::parse(bytes, error);
        if (parsed) {
            values = std::move(*parsed);
            return true;
        }
    }
    if (existed) {
        moveAside(file, error);
    }
    return false;
}

void UserDefault::removeStaleTemporaries() const {
    // Cuts the 17 characters of fileName off again: saves/UserDefault.store gives saves/. With no
    // folder part the current directory is listed and names are compared bare, just as path is.
    const std::string folder = path.substr(0, path.size() - std::strlen(fileName));
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) {
        return;
    }
    const std::string backup = path + ".bak";
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = folder + entry->d_name;
        if (DurableFile::isTemporaryNameOf(name, path) ||
            DurableFile::isTemporaryNameOf(name, backup)) {
            // unlink removes a planted link itself, never what it points to.
            ::unlink(name.c_str());
        }
    }
    ::closedir(listing);
}

void UserDefault::moveAside(const std::string& file, const std::string& reason) {
    // Takes the first free number: with .damaged-1 and .damaged-2 present, the file becomes
    // .damaged-3. Once 9999 names are taken, it stays where it is.
    for (int n = 1; n < 10000; ++n) {
        const std::string target = file + ".damaged-" + std::to_string(n);
        if (exists(target)) {
            continue;
        }
        // link() refuses an existing target, so an earlier damaged copy is never replaced;
        // rename() is the fallback on file systems without hard links.
        bool moved = ::link(file.c_str(), target.c_str()) == 0 && ::unlink(file.c_str()) == 0;
        // The name can be taken between the check above and link(), so the next number is tried.
        if (!moved && errno == EEXIST) {
            continue;
        }
        // If link() worked but unlink() failed, the target already exists; rename is then skipped
        // and the error is logged.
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

bool UserDefault::flushLocked() {
    const std::vector<std::uint8_t> bytes = StoreFile::serialize(values);
    std::string error;
    // Checked before the disk is touched, so an oversized flush leaves both store and backup as
    // they were.
    if (bytes.size() > maxFileBytes) {
        LOG_ERROR("engine", "UserDefault: flush of %s failed: %zu bytes is more than a store holds",
                  path.c_str(), bytes.size());
        return false;
    }
    // The file about to be replaced becomes the backup; its new name is made durable by the
    // folder sync that ends the replacement.
    const std::string backup = path + ".bak";
    // A failed backup is only a warning; the flush goes on.
    if (fileIsGood && !DurableFile::keepCopy(path, backup, error)) {
        LOG_WARN("engine", "UserDefault: could not keep a backup at %s: %s", backup.c_str(),
                 error.c_str());
    }
    if (!DurableFile::replace(path, bytes, error)) {
        LOG_ERROR("engine", "UserDefault: flush of %s failed: %s", path.c_str(), error.c_str());
        return false;
    }
    fileIsGood = true;
    return true;
}

} // namespace engine
