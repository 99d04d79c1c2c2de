#include "desktop/DataFolderLock.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

// The pid the holder wrote, or "" while it has not written one yet.
std::string holderOf(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    long long pid = 0;
    const auto [end, failed] = std::from_chars(text, text + (got > 0 ? got : 0), pid);
    return failed == std::errc() && pid > 0 && end != text ? std::to_string(pid) : "";
}

} // namespace

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool DataFolderLock::take(const std::string& folder, std::string& error) {
    const std::string path = folder + fileName;
    const std::string name = folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
    // No link is followed and nothing but a plain file is locked: the folder may be shared.
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        // A folder no game can write to is one two games cannot overwrite: a lock file from an
        // earlier run still locks, and without one the game plays on.
        fd = ::open(path.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == ENOENT) {
            LOG_WARN("main", "the data folder %s is read-only: no lock keeps a second game out",
                     name.c_str());
            return true;
        }
    }
    if (fd < 0) {
        error = "cannot lock the data folder '" + name + "': " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot lock the data folder '" + name + "': " + path + " is not a file";
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        if (reason == EWOULDBLOCK) {
            const std::string holder = holderOf(fd);
            error = "the data folder '" + name + "' is in use by another game" +
                    (holder.empty() ? "" : " (process " + holder + ")") +
                    "; give each game a --data-dir of its own";
        } else {
            error = "cannot lock the data folder '" + name + "': " + std::strerror(reason);
        }
        ::close(fd);
        return false;
    }
    // The pid is only named to a game that finds the folder taken: a lock without it still
    // holds, so a failed write changes nothing.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR && ::ftruncate(fd, 0) == 0) {
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    }
    fd_ = fd;
    return true;
}

} // namespace desktop
