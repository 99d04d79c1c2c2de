#pragma once

#include <string>

namespace engine {
class Renderer;
} // namespace engine

namespace desktop {

// Pictures of the window: F12's screenshots, numbered and stamped in the data folder, and the
// script's captures, drawn at the size the frame is shown.
class WindowCaptures {
  public:
    // dataDir ends with '/'.
    explicit WindowCaptures(std::string dataDir) : dataDir_(std::move(dataDir)) {}

    // Taken from the next drawn frame through the engine's screen capture; its path is printed
    // once the file is written.
    void screenshot();
    // Drawn now through `frame` (nullptr while the window has no frame to draw into, which
    // fails the capture).
    [[nodiscard]] static bool capture(engine::Renderer* frame, const std::string& fullPath);

  private:
    std::string dataDir_;
    int screenshots_ = 0;
};

} // namespace desktop
