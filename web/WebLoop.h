#pragma once

#include "desktop/SdlInput.h"
#include "desktop/WindowInput.h"
#include "engine/base/RefPtr.h"
#include "engine/events/Touch.h"
#include "engine/math/Rect.h"
#include "engine/scene/Scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace engine {
class Application;
class SdlRenderer;
} // namespace engine

namespace web {

// How the game takes a new view: whether the running scene may be swapped now for a fresh one
// laid out for it, and that fresh scene (made once the view has its new frame).
struct Relayout {
    std::function<bool()> canRebuild;
    std::function<engine::Scene*()> rebuild;
};

// The game on the page's canvas: SDL's renderer on WebGL, one browser frame at a time
// (emscripten_set_main_loop) with the desktop's fixed 1/60 s steps, fingers, mouse, keys and
// gamepads as touches, the page's visibility as background and foreground, and the data
// folder written back to IndexedDB after the game changes it.
//
// The view's frame is the canvas in device pixels. When the canvas changes size, the frame
// the running scene was laid out for is drawn as large as fits, centred; once the new size
// has settled, is portrait and the game can rebuild the running scene, the view takes the
// new frame and the rebuilt scene fills the canvas. A landscape canvas keeps the last
// portrait view, with bars at the sides; a page that opens landscape gets a 9:16 portrait frame
// of the canvas's height.
class WebLoop final : private desktop::PointerSurface {
  public:
    // The application outlives the loop.
    WebLoop(engine::Application& application, Relayout relayout);
    ~WebLoop();
    WebLoop(const WebLoop&) = delete;
    WebLoop& operator=(const WebLoop&) = delete;

    // False with the reason logged.
    [[nodiscard]] bool open();
    // The frame the game's view starts with: the canvas in device pixels when it opened, or a
    // portrait frame of its height when the canvas was landscape.
    [[nodiscard]] engine::Size framePixels() const;
    // Hands the loop to the browser; returns at once.
    void start();
    void setHidden(bool hidden);
    void storeSynced(bool ok);

  private:
    static void frameCallback(void* loop);
    void frame();
    void handleEvent(const SDL_Event& event);
    void updateLayout();
    // True while a scene rebuilt for a new view waits to replace the running one: the input
    // meanwhile stays with SDL, so none of it reaches the scene laid out for the old view.
    bool relayoutWhenSettled(double now);
    [[nodiscard]] engine::Vec2 toDesign(float windowX, float windowY) const override;
    [[nodiscard]] engine::Size pointSize() const override;
    void syncStoreIfChanged();

    engine::Application& application_;
    Relayout relayout_;
    // The frame the view is laid out for, in device pixels.
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    // When SDL last said the canvas changed size, until the view follows it.
    std::optional<double> resizedAt_;
    engine::RefPtr<engine::Scene> replaced_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::SdlRenderer> renderer_;
    bool frameReady_ = false;
    engine::Rect pointRect_;
    double last_ = 0;
    double pending_ = 0;
    bool hidden_ = false;
    bool firstFrameShown_ = false;
    desktop::WindowInput input_;
    // What the data folder held when it was last handed to IndexedDB.
    std::uint64_t storeSignature_ = 0;
};

} // namespace web
