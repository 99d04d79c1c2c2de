#pragma once

#include "engine/events/Touch.h"
#include "engine/math/Vec2.h"

namespace engine {
class Application;
} // namespace engine

namespace desktop {

class InputRecorder;

// Where a window's input goes: touches to the director and minimising or focus to the
// application as background and foreground; while a session is recorded, through the recorder.
class InputRoute {
  public:
    // The application outlives the route's use of it.
    void setApplication(engine::Application* application) { application_ = application; }
    // Every touch and lifecycle change also goes to the recorder (which outlives the route's
    // use of it).
    void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }

    void touch(engine::TouchPhase phase, int finger, engine::Vec2 location);
    // Each one only once: a second minimise before a restore changes nothing.
    void enterBackground();
    void enterForeground();

  private:
    engine::Application* application_ = nullptr;
    InputRecorder* recorder_ = nullptr;
    bool background_ = false;
};

} // namespace desktop
