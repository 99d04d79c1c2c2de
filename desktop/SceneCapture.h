#pragma once

#include <string>

namespace desktop {

// Draws the running scene right now, without stepping a frame, at the device's pixel size with
// the offscreen software renderer, and writes it as a PNG. The script's `capture` and the
// window's F12 both come here, so a screenshot looks the same with or without a window.
class SceneCapture {
  public:
    // Traces the capture; logs the path and the reason on failure.
    [[nodiscard]] static bool writePng(const std::string& fullPath, int pixelWidth,
                                       int pixelHeight);
};

} // namespace desktop
