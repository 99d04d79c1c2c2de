#pragma once

#include "engine/platform/Application.h"

namespace desktop {

// Runs while the game's own application is not part of the build: a coloured scene with a
// label and a marker that follows taps, so the window, the input and the QA runner can be
// tried end to end.
class DemoApplication final : public engine::Application {
  public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

} // namespace desktop
