/*
 * Opens an SDL window, keeps the device's picture letterboxed in it and maps pointer positions
 * back to the game's units. open must succeed before the layout, fullscreen or drawing calls,
 * which use the window and renderer without checking them. Each layout pass computes the same
 * letterbox twice, in output pixels for drawing and in window coordinates for input, and both must
 * be refreshed together or taps drift away from the picture.
 */
#include "desktop/GameWindow.h"

#include "desktop/SdlInput.h"
#include "engine/backends/sdl/WindowRenderer.h"
#include "engine/base/Log.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace desktop {

GameWindow::GameWindow(int deviceWidth, int deviceHeight)
    : deviceWidth_(deviceWidth), deviceHeight_(deviceHeight) {}

GameWindow::~GameWindow() {
    // The renderer draws into the window, so it goes first, while the window still exists.
    renderer_.reset();
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool GameWindow::open(float zoom) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        LOG_ERROR("main", "cannot start SDL video: %s (try --headless)", SDL_GetError());
        return false;
    }
    if (zoom <= 0) {
        // Fit the screen: the window's height at most 90 % of the usable display.
        SDL_Rect usable{0, 0, 0, 0};
        // Kept when the display's bounds cannot be read: a 1080 x 1920 device then opens at 540 x
        // 960.
        zoom = 0.5f;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            // The tighter side decides and 1.0 caps it, so a small device is not enlarged. With
            // 2560 x 1600 usable and a 1080 x 1920 device, the height gives 0.75 and the width
            // about 2.13, so the window is 810 x 1440.
            zoom = std::min({1.0f, 0.9f * static_cast<float>(usable.h) / deviceHeight_,
                             0.9f * static_cast<float>(usable.w) / deviceWidth_});
        }
    }
    // A very small zoom could round to 0, so each side keeps at least one pixel.
    const int width = std::max(1, static_cast<int>(std::lround(deviceWidth_ * zoom)));
    const int height = std::max(1, static_cast<int>(std::lround(deviceHeight_ * zoom)));
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // OpenGL first; a system without it still gets a window for SDL_Renderer.
    window_ = engine::WindowRenderer::createWindow("Cloud Stepper", SDL_WINDOWPOS_CENTERED,
                                                   SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        LOG_ERROR("main", "cannot open a %dx%d window: %s", width, height, SDL_GetError());
        return false;
    }
    renderer_ = engine::WindowRenderer::create(window_, true);
    // The window stays in window_ on this path, and the destructor destroys it.
    if (!renderer_) {
        return false;
    }
    updateLayout();
    LOG_INFO("main", "window %dx%d (zoom %.3f)", width, height, static_cast<double>(zoom));
    return true;
}

void GameWindow::updateLayout() {
    int outputWidth = 0;
    int outputHeight = 0;
    renderer_->outputSize(outputWidth, outputHeight);
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    // On a screen with two pixels per point, a 540 x 960 window has a 1080 x 1920 output, so the
    // two rectangles differ by a factor of two.
    pixelRect_ = letterbox(static_cast<float>(outputWidth), static_cast<float>(outputHeight),
                           deviceWidth_, deviceHeight_);
    pointRect_ = letterbox(static_cast<float>(windowWidth), static_cast<float>(windowHeight),
                           deviceWidth_, deviceHeight_);
    // Frames cover the letterboxed rectangle only, so they always have the device's aspect.
    frameReady_ = renderer_->setFrameRect(
        static_cast<int>(pixelRect_.origin.x), static_cast<int>(pixelRect_.origin.y),
        static_cast<int>(pixelRect_.size.width), static_cast<int>(pixelRect_.size.height));
}

void GameWindow::toggleFullscreen() {
    // SDL's desktop flag includes the plain fullscreen bit, so either kind of fullscreen counts
    // and is switched back to a window.
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateLayout();
}

engine::Renderer* GameWindow::frame() {
    return frameReady_ ? &renderer_->renderer() : nullptr;
}

void GameWindow::present() {
    renderer_->present();
}

engine::Vec2 GameWindow::toDesign(float windowX, float windowY) const {
    // Events arrive in window coordinates, so pixelRect_ would put taps in the wrong place on
    // high-density screens.
    return pointToDesign(pointRect_, windowX, windowY);
}

engine::Size GameWindow::pointSize() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

} // namespace desktop
