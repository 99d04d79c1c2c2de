#pragma once

#include "desktop/KeyControls.h"
#include "desktop/SdlInput.h"
#include "engine/events/Touch.h"
#include "engine/math/Rect.h"

#include <cstdint>
#include <memory>

struct SDL_Window;
union SDL_Event;

namespace engine {
class Application;
class SdlRenderer;
} // namespace engine

namespace web {

// The game on the page's canvas: SDL's renderer on WebGL, one browser frame at a time
// (emscripten_set_main_loop) with the desktop's fixed 1/60 s steps, fingers, mouse and keys as
// touches, the page's visibility as background and foreground, and the data folder written
// back to IndexedDB after the game changes it.
class WebLoop {
  public:
    // The frame is the canvas's size in device pixels; the application outlives the loop.
    WebLoop(engine::Application& application, int framePixelWidth, int framePixelHeight);
    ~WebLoop();
    WebLoop(const WebLoop&) = delete;
    WebLoop& operator=(const WebLoop&) = delete;

    // False with the reason logged.
    [[nodiscard]] bool open();
    // Hands the loop to the browser; returns at once.
    void start();
    void setHidden(bool hidden);
    void storeSynced(bool ok);

  private:
    static void frameCallback(void* loop);
    void frame();
    void handleEvent(const SDL_Event& event);
    void updateLayout();
    [[nodiscard]] engine::Vec2 toDesign(float windowX, float windowY) const;
    void syncStoreIfChanged();

    engine::Application& application_;
    int frameWidth_;
    int frameHeight_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::SdlRenderer> renderer_;
    bool frameReady_ = false;
    engine::Rect pointRect_;
    double last_ = 0;
    double pending_ = 0;
    bool hidden_ = false;
    bool mouseDown_ = false;
    bool firstFrameShown_ = false;
    desktop::FingerIds fingers_;
    desktop::KeyControls keys_;
    // What the data folder held when it was last handed to IndexedDB.
    std::uint64_t storeSignature_ = 0;
};

} // namespace web
