#pragma once

#include "engine/backends/sdl/SdlGeometryRenderer.h"

#include <memory>

struct SDL_Surface;

namespace engine {

// Draws with SDL's software renderer into a surface in memory: headless frames that need
// pixels (captures, render tests). Needs no video subsystem and no display.
class OffscreenRenderer final : public SdlGeometryRenderer {
  public:
    // Null with a log line when the size is not positive or memory runs out.
    [[nodiscard]] static std::unique_ptr<OffscreenRenderer> create(int pixelWidth, int pixelHeight);
    ~OffscreenRenderer() override;

    [[nodiscard]] int pixelWidth() const { return targetPixelWidth(); }
    [[nodiscard]] int pixelHeight() const { return targetPixelHeight(); }
    // The frame just drawn as RGBA8, rows top to bottom.
    [[nodiscard]] std::vector<std::uint8_t> readPixels();
    using SdlGeometryRenderer::readPixels;

  protected:
    void endTarget() override;

  private:
    OffscreenRenderer(SDL_Renderer* renderer, SDL_Surface* surface)
        : SdlGeometryRenderer(renderer), surface_(surface) {}

    SDL_Surface* surface_;
};

} // namespace engine
