#pragma once

#include "desktop/FrameLoop.h"
#include "desktop/GameWindow.h"
#include "desktop/InputRoute.h"
#include "desktop/WindowCaptures.h"
#include "desktop/WindowInput.h"
#include "engine/render/Renderer.h"

#include <string>

union SDL_Event;

namespace engine {
class Application;
} // namespace engine

namespace desktop {

class InputRecorder;

// The game in a window: the window's events drive it (F11 fullscreen, F12 screenshot, the
// player's input, minimise and focus as background and foreground), and time steps it in
// fixed steps, or a script does, one frame at a time.
class WindowLoop final : public FrameLoop {
  public:
    struct Setup {
        int deviceWidth = 1080;
        int deviceHeight = 1920;
        // Unset: fit the screen.
        float zoom = 0;
        bool stats = false;
        engine::Application* application = nullptr;
        // Ends with '/'; F12 screenshots go here.
        std::string dataDir;
    };

    explicit WindowLoop(Setup setup);
    ~WindowLoop() override = default;

    // Lifecycle calls from minimising and focus go here; the application outlives the loop.
    void setApplication(engine::Application* application) { route_.setApplication(application); }
    // Every touch and lifecycle change the window makes also goes to the recorder (which
    // outlives the loop's use of it).
    void setRecorder(InputRecorder* recorder) { route_.setRecorder(recorder); }
    // Ends the run after the steps of this frame, as closing the window does.
    void requestQuit() { quit_ = true; }
    // Opens the window; false with the reason logged.
    [[nodiscard]] bool open();
    // Plays until the window is closed, stepping as real time passes.
    void runInteractive();
    // Steps the game `steps` times and shows the last step: one frame of runInteractive once
    // that much time has passed.
    void showFrame(int steps);
    // One script frame: events are pumped (only quit, F11 and F12 act: the script owns input
    // and the lifecycle), one step is drawn and shown.
    [[nodiscard]] bool stepFrame() override;
    // Drawn now through the window's own renderer, at the size the frame is shown (F12 reads
    // the next drawn frame at that size too, through the engine's screen capture).
    [[nodiscard]] bool capture(const std::string& fullPath) override;

  private:
    // False when the window was closed.
    bool pumpEvents(bool scripted);
    void handleEvent(const SDL_Event& event, bool scripted);
    void step(bool toWindow);

    Setup setup_;
    GameWindow window_;
    engine::NullRenderer nullRenderer_;
    InputRoute route_;
    WindowInput input_{window_,
                       [this](engine::TouchPhase phase, int finger, engine::Vec2 location) {
                           route_.touch(phase, finger, location);
                       }};
    WindowCaptures captures_;
    bool quit_ = false;
};

} // namespace desktop
