#pragma once

#include "engine/base/Ref.h"
#include "engine/media/ImageDecoder.h"
#include "engine/media/TextureUploads.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// How a texture is sampled between its pixels: Linear for art drawn scaled (the game's),
// Nearest for sprites drawn pixel for pixel.
enum class TextureFilter : std::uint8_t { Linear, Nearest };

// A decoded image in CPU memory (RGBA8, rows top to bottom) that renderers may mirror on the
// GPU. Sizes are known without a window. Main thread only.
class Texture : public Ref {
  public:
    // Decodes the picture again (from its file) after releasePixels; false, with a log line,
    // when it cannot.
    using PixelSource = std::function<bool(DecodedImage& image)>;

    Texture(std::string name, int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba,
            PixelSource source = {});
    ~Texture() override;

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] int pixelWidth() const { return pixelWidth_; }
    [[nodiscard]] int pixelHeight() const { return pixelHeight_; }
    // Released pixels are decoded again from the source; empty, with an error logged once,
    // when that fails or gives another size, so nothing draws from stale memory.
    [[nodiscard]] const std::vector<std::uint8_t>& pixels() const;
    // For a backend that keeps its own copy: frees the CPU pixels when the source can bring
    // them back. False, pixels kept, for a texture without a source (text, generated art).
    bool releasePixels() const;
    [[nodiscard]] bool pixelsResident() const { return !pixels_.empty(); }
    // Backends read it at every draw, so it may change at any time.
    void setFilter(TextureFilter filter) { filter_ = filter; }
    [[nodiscard]] TextureFilter filter() const { return filter_; }

    // What each renderer made of this texture. Renderers see textures as const; their uploads
    // mirror the pixels and are not part of the picture.
    [[nodiscard]] TextureUploads& uploads() const { return uploads_; }

  private:
    std::string name_;
    int pixelWidth_;
    int pixelHeight_;
    // Released and decoded again behind const readers: the picture itself never changes.
    mutable std::vector<std::uint8_t> pixels_;
    mutable bool released_ = false;
    mutable bool sourceFailed_ = false;
    PixelSource source_;
    TextureFilter filter_ = TextureFilter::Linear;
    mutable TextureUploads uploads_;
};

} // namespace engine
