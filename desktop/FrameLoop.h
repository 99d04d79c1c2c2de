#pragma once

#include <functional>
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

    // Runs right before every step of the game, however time is driven (script, window,
    // autopilot): the autopilot looks and taps here, the recorder counts steps here.
    void setBeforeStep(std::function<void()> hook) { beforeStep_ = std::move(hook); }

  protected:
    void runBeforeStep() {
        if (beforeStep_) {
            beforeStep_();
        }
    }

  private:
    std::function<void()> beforeStep_;
};

} // namespace desktop
