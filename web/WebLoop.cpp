#include "web/WebLoop.h"

#include "desktop/SdlInput.h"
#include "engine/backends/sdl/SdlRenderer.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <emscripten/emscripten.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

extern "C" {
// host.js
void web_store_sync();
void web_first_frame_shown();
int web_canvas_pixel_width();
int web_canvas_pixel_height();
}

namespace web {

namespace {

constexpr double stepMilliseconds = 1000.0 / 60.0;
// A longer gap (a tab switched away, a stalled page) is one step, not a burst of catch-up.
constexpr double longGapMilliseconds = 200.0;
constexpr int maxStepsPerDraw = 4;
// A window being dragged to a new size resizes the canvas many times; the view follows once
// the size has held this long.
constexpr double settleMilliseconds = 250.0;

// The game is laid out for portrait frames only. A page that opens on a landscape (or square)
// canvas gets a portrait frame of the canvas's height, at 9:16 as the desktop's default
// device, drawn between bars.
void portraitFrame(int& width, int& height) {
    if (width >= height) {
        width = std::max(1, height * 9 / 16);
    }
}

// Changes whenever a file of the folder is written, replaced, added or removed.
std::uint64_t folderSignature(const std::string& folder) {
    std::uint64_t signature = 1469598103934665603ull;
    auto mix = [&signature](std::uint64_t value) {
        signature = (signature ^ value) * 1099511628211ull;
    };
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) != 0) {
            continue;
        }
        mix(std::hash<std::string>{}(entry.path().string()));
        mix(static_cast<std::uint64_t>(info.st_ino));
        mix(static_cast<std::uint64_t>(info.st_size));
        mix(static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000ull +
            static_cast<std::uint64_t>(info.st_mtim.tv_nsec));
    }
    return signature;
}

} // namespace

WebLoop::WebLoop(engine::Application& application, Relayout relayout)
    : application_(application), relayout_(std::move(relayout)),
      input_(*this, [](engine::TouchPhase phase, int finger, engine::Vec2 location) {
          engine::Director::instance().queueTouch(phase, finger, location);
      }) {}

WebLoop::~WebLoop() {
    renderer_.reset();
    if (window_) {
        SDL_DestroyWindow(window_);
    }
}

bool WebLoop::open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LOG_ERROR("web", "cannot start SDL video: %s", SDL_GetError());
        return false;
    }
    // Gamepads come through the page's Gamepad API; the game plays without them.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        LOG_WARN("web", "no gamepads: %s", SDL_GetError());
    }
    // The canvas is sized in CSS pixels (the page's style makes it the viewport) and drawn at
    // the device's pixel ratio.
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    const int width = std::max(1, static_cast<int>(std::lround(web_canvas_pixel_width() / ratio)));
    const int height =
        std::max(1, static_cast<int>(std::lround(web_canvas_pixel_height() / ratio)));
    window_ = SDL_CreateWindow("Cloud Stepper", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        LOG_ERROR("web", "cannot make the canvas %dx%d: %s", width, height, SDL_GetError());
        return false;
    }
    renderer_ = engine::SdlRenderer::create(window_, true);
    if (!renderer_) {
        return false;
    }
    int outputWidth = 0;
    int outputHeight = 0;
    renderer_->outputSize(outputWidth, outputHeight);
    frameWidth_ = std::max(1, outputWidth);
    frameHeight_ = std::max(1, outputHeight);
    portraitFrame(frameWidth_, frameHeight_);
    updateLayout();
    LOG_INFO("web", "canvas %dx%d, drawn %dx%d through %s", width, height, outputWidth,
             outputHeight, renderer_->backendName());
    storeSignature_ = folderSignature(engine::FileUtils::instance().writablePath());
    return true;
}

engine::Size WebLoop::framePixels() const {
    return {static_cast<float>(frameWidth_), static_cast<float>(frameHeight_)};
}

void WebLoop::start() {
    last_ = emscripten_get_now();
    // Paced by the browser's animation frames; main returns and the page keeps the loop.
    emscripten_set_main_loop_arg(&WebLoop::frameCallback, this, 0, 0);
}

void WebLoop::frameCallback(void* loop) {
    static_cast<WebLoop*>(loop)->frame();
}

void WebLoop::frame() {
    const double now = emscripten_get_now();
    if (!relayoutWhenSettled(now)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handleEvent(event);
        }
    }
    engine::Director& director = engine::Director::instance();
    const double elapsed = now - last_;
    last_ = now;
    if (hidden_ || !director.isAnimating()) {
        // Stopped in the background: the time away is not owed later.
        pending_ = 0;
        return;
    }
    int steps = 0;
    if (elapsed > longGapMilliseconds) {
        steps = 1;
        pending_ = 0;
    } else {
        pending_ += elapsed;
        steps = static_cast<int>(pending_ / stepMilliseconds + 1e-6);
        pending_ = std::max(0.0, pending_ - steps * stepMilliseconds);
        if (steps > maxStepsPerDraw) {
            steps = maxStepsPerDraw;
            pending_ = 0;
        }
    }
    if (steps > 0 && frameReady_) {
        engine::NullRenderer unseen;
        for (int i = 0; i < steps; ++i) {
            if (i == steps - 1) {
                director.stepFrame(renderer_->renderer());
            } else {
                director.stepFrame(unseen);
            }
        }
        renderer_->present();
        if (!firstFrameShown_) {
            firstFrameShown_ = true;
            web_first_frame_shown();
        }
    }
    syncStoreIfChanged();
}

void WebLoop::syncStoreIfChanged() {
    const std::uint64_t signature = folderSignature(engine::FileUtils::instance().writablePath());
    if (signature == storeSignature_) {
        return;
    }
    storeSignature_ = signature;
    web_store_sync();
}

void WebLoop::storeSynced(bool ok) {
    if (!ok) {
        // The values stay in memory; the next change tries again.
        LOG_WARN("web", "the data folder could not be saved to the page's storage");
    }
}

void WebLoop::setHidden(bool hidden) {
    if (hidden == hidden_) {
        return;
    }
    hidden_ = hidden;
    if (hidden) {
        application_.enterBackground();
    } else {
        application_.enterForeground();
    }
    // A page being hidden may be the last thing it does: what the game stored goes out now.
    syncStoreIfChanged();
}

void WebLoop::updateLayout() {
    int outputWidth = 0;
    int outputHeight = 0;
    renderer_->outputSize(outputWidth, outputHeight);
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    const engine::Rect pixels =
        desktop::letterbox(static_cast<float>(outputWidth), static_cast<float>(outputHeight),
                           frameWidth_, frameHeight_);
    pointRect_ = desktop::letterbox(static_cast<float>(windowWidth),
                                    static_cast<float>(windowHeight), frameWidth_, frameHeight_);
    frameReady_ = renderer_->setFrameRect(
        static_cast<int>(pixels.origin.x), static_cast<int>(pixels.origin.y),
        static_cast<int>(pixels.size.width), static_cast<int>(pixels.size.height));
}

bool WebLoop::relayoutWhenSettled(double now) {
    engine::Director& director = engine::Director::instance();
    if (replaced_) {
        if (director.runningScene() == replaced_.get()) {
            return true;
        }
        replaced_.reset();
    }
    int width = 0;
    int height = 0;
    renderer_->outputSize(width, height);
    // Turned sideways, the game keeps its last portrait view.
    const bool follows = width < height && (width != frameWidth_ || height != frameHeight_);
    if (!follows || !resizedAt_ || now - *resizedAt_ < settleMilliseconds || hidden_ ||
        !director.isAnimating() || input_.anyPointerDown() || !director.hasView() ||
        !relayout_.canRebuild()) {
        return false;
    }
    resizedAt_.reset();
    engine::View& view = *director.view();
    const engine::Size before = view.frameSize();
    view.setFrameSize({static_cast<float>(width), static_cast<float>(height)});
    engine::Scene* rebuilt = relayout_.rebuild();
    if (!rebuilt) {
        LOG_WARN("web", "the scene could not be rebuilt for a %dx%d view; it keeps its own", width,
                 height);
        view.setFrameSize(before);
        return false;
    }
    frameWidth_ = width;
    frameHeight_ = height;
    updateLayout();
    const engine::Size window = director.windowSize();
    // The page's check reads this line.
    LOG_INFO("web", "view %dx%d pixels, %gx%g design units", width, height, window.width,
             window.height);
    replaced_ = director.runningScene();
    director.replaceScene(rebuilt);
    return true;
}

engine::Vec2 WebLoop::toDesign(float windowX, float windowY) const {
    return desktop::pointToDesign(pointRect_, windowX, windowY);
}

engine::Size WebLoop::pointSize() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

void WebLoop::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            updateLayout();
            resizedAt_ = emscripten_get_now();
        }
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!event.key.repeat) {
            input_.handle(event);
        }
        return;
    default:
        input_.handle(event);
        return;
    }
}

} // namespace web
