#pragma once

#include "engine/backends/sdl/SdlGeometryRenderer.h"

#include <memory>

struct SDL_Window;

namespace engine {

// Draws into a window through SDL_Renderer, accelerated when the system offers it. endFrame
// leaves the frame unpresented so post-draw work (screen captures) can still read it; the
// window loop calls present() once the director's frame is over.
class SdlRenderer final : public SdlGeometryRenderer {
  public:
    // Null with a log line when no renderer can be made for the window (which it does not own).
    [[nodiscard]] static std::unique_ptr<SdlRenderer> create(SDL_Window* window, bool vsync = true);

    void present();
    [[nodiscard]] bool isAccelerated() const { return accelerated_; }

  private:
    SdlRenderer(SDL_Renderer* renderer, bool accelerated)
        : SdlGeometryRenderer(renderer), accelerated_(accelerated) {}

    bool accelerated_;
};

} // namespace engine
