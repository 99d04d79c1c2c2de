#pragma once

#include "desktop/FrameLoop.h"
#include "desktop/KeyControls.h"
#include "engine/events/Touch.h"
#include "engine/math/Rect.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Texture;
union SDL_Event;

namespace engine {
class Application;
class WindowRenderer;
} // namespace engine

namespace desktop {

class InputRecorder;

// The SDL window: device size times zoom, resizable with the device's aspect kept (the frame
// is drawn into a texture and letterboxed), F11 fullscreen, F12 screenshot, mouse, fingers,
// keys and gamepad as touches (KeyControls), minimise and focus as background and foreground.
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
    ~WindowLoop() override;

    // Lifecycle calls from minimising and focus go here; the application outlives the loop.
    void setApplication(engine::Application* application) { setup_.application = application; }
    // Every touch and lifecycle change the window makes also goes to the recorder (which
    // outlives the loop's use of it).
    void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }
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
    void present();
    void updateLayout();
    [[nodiscard]] engine::Vec2 toDesign(float windowX, float windowY) const;
    void queueTouch(engine::TouchPhase phase, int finger, engine::Vec2 location);
    void toggleFullscreen();
    void screenshot();
    void enterBackground();
    void enterForeground();

    Setup setup_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::WindowRenderer> renderer_;
    engine::NullRenderer nullRenderer_;
    // False while the renderer has no frame target of the letterboxed size.
    bool frameReady_ = false;
    // Where the frame sits in output pixels and in window coordinates (they differ on
    // high-density screens).
    engine::Rect pixelRect_;
    engine::Rect pointRect_;

    InputRecorder* recorder_ = nullptr;
    bool quit_ = false;
    bool background_ = false;
    bool mouseDown_ = false;
    KeyControls keys_{[this](engine::TouchPhase phase, int finger, engine::Vec2 location) {
        queueTouch(phase, finger, location);
    }};
    // SDL finger ids to our small touch ids.
    std::map<std::int64_t, int> fingers_;
    int nextFinger_ = 1;
    int screenshots_ = 0;
};

} // namespace desktop
