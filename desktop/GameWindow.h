#pragma once

#include "desktop/SdlInput.h"
#include "engine/math/Rect.h"
#include "engine/math/Vec2.h"

#include <memory>

struct SDL_Window;

namespace engine {
class Renderer;
class WindowRenderer;
} // namespace engine

namespace desktop {

// The SDL window and its renderer: device size times zoom, resizable with the device's aspect
// kept (the frame is drawn into a texture and letterboxed), fullscreen on request.
class GameWindow final : public PointerSurface {
  public:
    GameWindow(int deviceWidth, int deviceHeight);
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;
    ~GameWindow();

    // Starts SDL's video and opens the window at `zoom` (0: fit the screen); false with the
    // reason logged.
    [[nodiscard]] bool open(float zoom);
    // After the window's size changed.
    void updateLayout();
    void toggleFullscreen();
    // Where the next frame is drawn; nullptr while the renderer has no frame target of the
    // letterboxed size.
    [[nodiscard]] engine::Renderer* frame();
    void present();

    // A point in window coordinates, in the game's design units.
    [[nodiscard]] engine::Vec2 toDesign(float windowX, float windowY) const override;
    // The window's size in the points its events use.
    [[nodiscard]] engine::Size pointSize() const override;

  private:
    int deviceWidth_;
    int deviceHeight_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::WindowRenderer> renderer_;
    bool frameReady_ = false;
    // Where the frame sits in output pixels and in window coordinates (they differ on
    // high-density screens).
    engine::Rect pixelRect_;
    engine::Rect pointRect_;
};

} // namespace desktop
