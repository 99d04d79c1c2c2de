#pragma once

#include "desktop/FrameLoop.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <memory>

namespace engine {
class OffscreenRenderer;
}

namespace desktop {

// Frames without a window: drawn by the null renderer, except frames that answer a screen
// capture, which the offscreen renderer draws at the device's pixel size.
class HeadlessLoop final : public FrameLoop {
  public:
    HeadlessLoop(int pixelWidth, int pixelHeight);
    ~HeadlessLoop() override;

    [[nodiscard]] bool stepFrame() override;
    // At the device's pixel size with the offscreen renderer.
    [[nodiscard]] bool capture(const std::string& fullPath) override;

  private:
    // Null when no offscreen renderer can be made (logged).
    engine::OffscreenRenderer* offscreen();

    int pixelWidth_;
    int pixelHeight_;
    engine::NullRenderer nullRenderer_;
    std::unique_ptr<engine::OffscreenRenderer> offscreen_;
};

} // namespace desktop
