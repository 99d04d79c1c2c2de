#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Size.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// How a texture is sampled between its pixels: Linear for art drawn scaled (the game's),
// Nearest for sprites drawn pixel for pixel.
enum class TextureFilter : std::uint8_t { Linear, Nearest };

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
    // Backends read it at every draw, so it may change at any time.
    void setFilter(TextureFilter filter) { filter_ = filter; }
    [[nodiscard]] TextureFilter filter() const { return filter_; }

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
    TextureFilter filter_ = TextureFilter::Linear;
    void* backendHandle_ = nullptr;
    HandleDeleter deleter_ = nullptr;
};

} // namespace engine
