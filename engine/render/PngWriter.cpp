/*
 * Passes PNG encoding to a registered function held in an atomic pointer, and writes the result
 * through writeCaptureFile.
 */
#include "engine/render/PngWriter.h"

#include "engine/base/Log.h"
#include "engine/render/CaptureFile.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<PngEncoder> registered{nullptr};

} // namespace

void registerPngEncoder(PngEncoder encoder) {
    registered.store(encoder);
}

bool encodePng(const std::vector<std::uint8_t>& rgba, int width, int height,
               const std::string& what, std::vector<std::uint8_t>& png) {
    // Loaded once, so the pointer checked is the one called even if another thread registers
    // meanwhile.
    const PngEncoder encoder = registered.load();
    if (encoder == nullptr) {
        png.clear();
        LOG_ERROR("engine", "cannot encode %s: no PNG encoder was registered", what.c_str());
        return false;
    }
    return encoder(rgba, width, height, what, png);
}

bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width,
              int height) {
    std::vector<std::uint8_t> png;
    // A failed encode skips the write, leaving the file at path untouched.
    return encodePng(rgba, width, height, path, png) &&
           writeCaptureFile(path, png.data(), png.size());
}

} // namespace engine
