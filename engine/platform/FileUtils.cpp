/*
 * Resolves resource names to full paths by joining strings and testing each candidate on disk,
 * reads whole files, and works out where per-user data goes. Folders given by callers pass through
 * withSlash, so the stored ones are empty or end in '/', and a lookup can append a name without
 * looking at the join. The lookups, setters and writablePath share one non-recursive mutex, so
 * code that holds it must not call a method that takes it. readFile uses no members and takes no
 * lock.
 */
#include "engine/platform/FileUtils.h"

#include "engine/base/Current.h"
#include "engine/base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// An empty path stays empty: turning it into "/" would make an unset root mean the top of the
// filesystem.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// stat follows symbolic links, so a link to a regular file counts. Folders and paths that cannot
// be examined give false.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string defaultWritablePath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored: "data" here falls through to HOME.
    if (dataHome && dataHome[0] == '/') {
        return withSlash(dataHome) + "cloudstepper/";
    }
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; the user database is asked next, and may have no entry
    // either.
    if (!home || home[0] == '\0') {
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
            home = user->pw_dir;
        }
    }
    if (!home || home[0] == '\0') {
        return "./cloudstepper/";
    }
    return withSlash(home) + ".local/share/cloudstepper/";
}

} // namespace

FileUtils& FileUtils::instance() {
    return Current<FileUtils>::get("FileUtils");
}

void FileUtils::setResourceRoot(std::string path) {
    std::lock_guard lock(mutex);
    root = withSlash(std::move(path));
}

std::string FileUtils::resourceRoot() const {
    std::lock_guard lock(mutex);
    return root;
}

void FileUtils::setSearchPaths(std::vector<std::string> newPaths) {
    std::lock_guard lock(mutex);
    paths.clear();
    for (auto& path : newPaths) {
        // "" and "." both mean the root, which is searched last anyway.
        if (path.empty() || path == "." || path == "./") {
            continue;
        }
        // Only non-empty paths get here, which is what lets fullPathForFilename call path.front().
        paths.push_back(withSlash(std::move(path)));
    }
}

std::vector<std::string> FileUtils::searchPaths() const {
    std::lock_guard lock(mutex);
    return paths;
}

std::string FileUtils::fullPathForFilename(std::string_view name) const {
    if (name.empty()) {
        return {};
    }
    const std::string file(name);
    if (file.front() == '/') {
        return isRegularFile(file) ? file : std::string();
    }
    // Held across the disk checks, so one lookup sees a single state of the root and the search
    // paths.
    std::lock_guard lock(mutex);
    for (const auto& path : paths) {
        // With root "/game/", the path "fonts/" and the file "x.ttf" give "/game/fonts/x.ttf"; the
        // absolute path "/mods/" gives "/mods/x.ttf".
        std::string candidate = path.front() == '/' ? std::string() : root;
        candidate += path;
        candidate += file;
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    std::string candidate = root + file;
    return isRegularFile(candidate) ? candidate : std::string();
}

std::string FileUtils::requirePathForFilename(std::string_view name) const {
    // Must run before the lock below is taken, since fullPathForFilename locks the same mutex.
    std::string found = fullPathForFilename(name);
    if (found.empty()) {
        std::string places;
        {
            std::lock_guard lock(mutex);
            for (const auto& path : paths) {
                places += path;
                places += ", ";
            }
            places += "the root " + (root.empty() ? std::string("(current folder)") : root);
        }
        LOG_WARN("engine", "file not found: %.*s (searched %s)", static_cast<int>(name.size()),
                 name.data(), places.c_str());
    }
    return found;
}

bool FileUtils::isFileExist(std::string_view name) const {
    return !fullPathForFilename(name).empty();
}

std::optional<std::vector<std::uint8_t>> FileUtils::readFile(const std::string& fullPath) const {
    std::FILE* file = std::fopen(fullPath.c_str(), "rb");
    if (!file) {
        LOG_WARN("engine", "cannot open %s: %s", fullPath.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    while (true) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file);
        bytes.insert(bytes.end(), buffer, buffer + count);
        // A short count means end of file or an error, which ferror tells apart below. A file of
        // exactly 65536 bytes takes a second read that returns 0.
        if (count < sizeof buffer) {
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may overwrite errno.
    const int error = errno;
    std::fclose(file);
    if (failed) {
        LOG_WARN("engine", "cannot read %s: %s", fullPath.c_str(), std::strerror(error));
        return std::nullopt;
    }
    return bytes;
}

std::string FileUtils::writablePath() {
    std::lock_guard lock(mutex);
    // Also true after setWritablePath(""), which is how the default comes back.
    if (writable.empty()) {
        writable = defaultWritablePath();
    }
    if (!writableReady) {
        std::error_code error;
        std::filesystem::create_directories(writable, error);
        if (error) {
            LOG_ERROR("engine", "cannot create the data folder %s: %s", writable.c_str(),
                      error.message().c_str());
        }
        // Tried once; a folder that cannot be made is reported by whoever writes into it.
        writableReady = true;
    }
    return writable;
}

void FileUtils::setWritablePath(std::string directory) {
    std::lock_guard lock(mutex);
    writable = withSlash(std::move(directory));
    // Makes the next writablePath call create the newly chosen folder.
    writableReady = false;
}

} // namespace engine
