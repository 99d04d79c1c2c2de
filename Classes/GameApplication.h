#pragma once

#include "engine/platform/Application.h"

// The game's application object: sets up the design resolution, search paths and shared
// resources at launch, and freezes a game in progress when the application leaves the
// foreground.
class GameApplication : public engine::Application {
  public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // What the platform's native start-up hook does: one log line and the one application.
    static GameApplication* createFromNativeStartup();
};
