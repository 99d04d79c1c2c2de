#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/math/Size.h"

namespace engine {

// A decoded image in CPU memory (RGBA8, rows top to bottom) that renderers may mirror on the
// GPU. Sizes are known without a window; a backend keeps its upload in backendHandle.
class Texture : public Ref {
public:
    Texture(std::string name, int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba);
    ~Texture() override;

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] int pixelWidth() const { return pixelWidth_; }
    [[nodiscard]] int pixelHeight() const { return pixelHeight_; }
    [[nodiscard]] const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // Opaque per-backend data (an SDL_Texture, a GL name); the backend frees it through
    // the deleter it installed, at the latest when the texture dies.
    using HandleDeleter = void (*)(void* handle);
    void setBackendHandle(void* handle, HandleDeleter deleter);
    [[nodiscard]] void* backendHandle() const { return backendHandle_; }

private:
    std::string name_;
    int pixelWidth_;
    int pixelHeight_;
    std::vector<std::uint8_t> pixels_;
    void* backendHandle_ = nullptr;
    HandleDeleter deleter_ = nullptr;
};

} // namespace engine
