#include "engine/media/Texture.h"

#include <utility>

namespace engine {

Texture::Texture(std::string name, int pixelWidth, int pixelHeight,
                 std::vector<std::uint8_t> rgba)
    : name_(std::move(name)), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight),
      pixels_(std::move(rgba)) {}

Texture::~Texture() { setBackendHandle(nullptr, nullptr); }

void Texture::setBackendHandle(void* handle, HandleDeleter deleter) {
    if (backendHandle_ && deleter_) {
        deleter_(backendHandle_);
    }
    backendHandle_ = handle;
    deleter_ = deleter;
}

} // namespace engine
