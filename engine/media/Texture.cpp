/*
 * Holds one picture's RGBA bytes and lets them be freed and decoded again on demand. releasePixels
 * empties the buffer and marks it released; the next pixels() call runs the source, checks the
 * result and clears the mark. A failed reload sets a lasting flag, so later calls return the empty
 * buffer without another attempt.
 */
#include "engine/media/Texture.h"

#include "engine/base/Log.h"

#include <utility>

namespace engine {

Texture::Texture(std::string name, int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba,
                 PixelSource source)
    : name_(std::move(name)), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight),
      pixels_(std::move(rgba)), source_(std::move(source)) {}

Texture::~Texture() {
    // Runs in the destructor body, while the members are still alive for renderers to read.
    uploads_.textureDying(*this);
}

bool Texture::releasePixels() const {
    if (!source_ || pixels_.empty()) {
        return false;
    }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels_);
    released_ = true;
    return true;
}

const std::vector<std::uint8_t>& Texture::pixels() const {
    if (!released_ || sourceFailed_) {
        return pixels_;
    }
    DecodedImage image;
    if (!source_(image)) {
        LOG_ERROR("engine", "texture %s: its pixels were released and cannot be read again",
                  name_.c_str());
        sourceFailed_ = true;
        return pixels_;
    }
    if (image.width != pixelWidth_ || image.height != pixelHeight_ ||
        image.rgba.size() !=
            static_cast<std::size_t>(pixelWidth_) * static_cast<std::size_t>(pixelHeight_) * 4) {
        LOG_ERROR("engine", "texture %s: read again as %dx%d, but it is %dx%d; not drawn",
                  name_.c_str(), image.width, image.height, pixelWidth_, pixelHeight_);
        sourceFailed_ = true;
        return pixels_;
    }
    pixels_ = std::move(image.rgba);
    released_ = false;
    return pixels_;
}

} // namespace engine
