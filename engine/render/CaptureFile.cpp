#include "engine/render/CaptureFile.h"

#include "engine/base/Log.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// The side file of one write: closed and removed on the way out unless renamed into place.
class SideFile {
  public:
    SideFile() = default;
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;
    ~SideFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }

    // A fresh name beside `path`. A name that exists (left by a crash, or planted) is skipped,
    // never opened.
    bool create(const std::string& path) {
        static std::atomic<std::uint64_t> serial{0};
        constexpr int attempts = 1000;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const std::string name = path + ".partial" + std::to_string(++serial);
            descriptor_ =
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor_ >= 0) {
                name_ = name;
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
        }
        return false;
    }

    bool writeAll(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(descriptor_, data, size);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                if (written == 0) {
                    errno = EIO;
                }
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    bool syncAndClose() {
        const bool synced = ::fsync(descriptor_) == 0;
        const int syncError = errno;
        const bool closed = ::close(descriptor_) == 0;
        descriptor_ = -1;
        if (!synced) {
            errno = syncError;
        }
        return synced && closed;
    }

    bool renameTo(const std::string& path) {
        if (::rename(name_.c_str(), path.c_str()) != 0) {
            return false;
        }
        name_.clear();
        return true;
    }

  private:
    int descriptor_ = -1;
    std::string name_;
};

bool syncFolder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0;
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return synced;
}

bool failed(const std::string& path, const char* step) {
    LOG_ERROR("engine", "capture %s: %s failed: %s", path.c_str(), step, std::strerror(errno));
    return false;
}

} // namespace

bool writeCaptureFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISLNK(existing.st_mode)) {
        LOG_ERROR("engine", "capture %s: something other than a file is there", path.c_str());
        return false;
    }
    SideFile side;
    if (!side.create(path)) {
        return failed(path, "making the side file");
    }
    if (!side.writeAll(data, size)) {
        return failed(path, "writing");
    }
    if (!side.syncAndClose()) {
        return failed(path, "syncing");
    }
    if (!side.renameTo(path)) {
        return failed(path, "renaming into place");
    }
    if (!syncFolder(path)) {
        return failed(path, "syncing the folder");
    }
    return true;
}

} // namespace engine
