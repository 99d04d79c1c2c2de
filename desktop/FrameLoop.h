#pragma once

#include <string>

namespace desktop {

// How the QA script steps time: one fixed 1/60 s frame per call, headless or in a window.
class FrameLoop {
  public:
    virtual ~FrameLoop() = default;
    // Steps one frame; nothing at all while the director's frame loop is stopped. False once
    // the user has closed the window, which ends the run.
    [[nodiscard]] virtual bool stepFrame() = 0;
    // Draws the running scene now (no frame is stepped) and writes it as a PNG; traced.
    [[nodiscard]] virtual bool capture(const std::string& fullPath) = 0;
};

} // namespace desktop
