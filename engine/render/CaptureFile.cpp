/*
 * Writes a capture through DurableFile::replace after checking what is already at the path.
 */
#include "engine/render/CaptureFile.h"

#include "engine/base/Log.h"
#include "engine/platform/DurableFile.h"

#include <string>
#include <sys/stat.h>

namespace engine {

bool writeCaptureFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    struct stat existing {};
    // lstat looks at a link itself, so a link passes whatever it points to. If lstat fails, the
    // replacement is still tried.
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISLNK(existing.st_mode)) {
        LOG_ERROR("engine", "capture %s: something other than a file is there", path.c_str());
        return false;
    }
    std::string error;
    if (!DurableFile::replace(path, {data, size}, error)) {
        LOG_ERROR("engine", "capture %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace engine
