#include "desktop/WindowLoop.h"

#include "desktop/InputRecorder.h"
#include "desktop/QuitRequest.h"
#include "desktop/SceneCapture.h"
#include "engine/backends/sdl/WindowRenderer.h"
#include "engine/base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Director.h"
#include "engine/render/ScreenCapture.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace desktop {

namespace {

constexpr double stepSeconds = 1.0 / 60.0;
// A longer gap (a debugger stop, a dragged window) is one step, not a burst of catch-up.
constexpr double longGapSeconds = 0.2;
constexpr int maxStepsPerDraw = 4;
constexpr int mouseFinger = 0;

engine::KeyCode keyCodeOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return engine::KeyCode::Back;
    case SDLK_LEFT:
        return engine::KeyCode::Left;
    case SDLK_RIGHT:
        return engine::KeyCode::Right;
    case SDLK_UP:
        return engine::KeyCode::Up;
    case SDLK_DOWN:
        return engine::KeyCode::Down;
    case SDLK_SPACE:
        return engine::KeyCode::Space;
    case SDLK_RETURN:
        return engine::KeyCode::Enter;
    default:
        return engine::KeyCode::Unknown;
    }
}

std::optional<KeyControls::Control> controlOfKey(SDL_Keycode key, Uint16 modifiers) {
    switch (key) {
    case SDLK_LEFT:
        return KeyControls::Control::Left;
    case SDLK_RIGHT:
        return KeyControls::Control::Right;
    case SDLK_UP:
        return KeyControls::Control::Up;
    case SDLK_DOWN:
        return KeyControls::Control::Down;
    case SDLK_TAB:
        return (modifiers & KMOD_SHIFT) != 0 ? KeyControls::Control::Previous
                                             : KeyControls::Control::Next;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
        return KeyControls::Control::Press;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return KeyControls::Control::Back;
    default:
        return std::nullopt;
    }
}

std::optional<KeyControls::Control> controlOfButton(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return KeyControls::Control::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return KeyControls::Control::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return KeyControls::Control::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return KeyControls::Control::Down;
    case SDL_CONTROLLER_BUTTON_A:
        return KeyControls::Control::Press;
    case SDL_CONTROLLER_BUTTON_B:
        return KeyControls::Control::Back;
    default:
        return std::nullopt;
    }
}

// The largest rectangle of the device's aspect centred in an area.
engine::Rect letterbox(float areaWidth, float areaHeight, int deviceWidth, int deviceHeight) {
    const float scale = std::min(areaWidth / static_cast<float>(deviceWidth),
                                 areaHeight / static_cast<float>(deviceHeight));
    const float width = std::max(1.0f, std::floor(static_cast<float>(deviceWidth) * scale));
    const float height = std::max(1.0f, std::floor(static_cast<float>(deviceHeight) * scale));
    return {std::floor((areaWidth - width) / 2), std::floor((areaHeight - height) / 2), width,
            height};
}

} // namespace

WindowLoop::WindowLoop(Setup setup) : setup_(std::move(setup)) {}

WindowLoop::~WindowLoop() {
    renderer_.reset();
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool WindowLoop::open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        LOG_ERROR("main", "cannot start SDL video: %s (try --headless)", SDL_GetError());
        return false;
    }
    float zoom = setup_.zoom;
    if (zoom <= 0) {
        // Fit the screen: the window's height at most 90 % of the usable display.
        SDL_Rect usable{0, 0, 0, 0};
        zoom = 0.5f;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            zoom = std::min({1.0f, 0.9f * static_cast<float>(usable.h) / setup_.deviceHeight,
                             0.9f * static_cast<float>(usable.w) / setup_.deviceWidth});
        }
    }
    const int width = std::max(1, static_cast<int>(std::lround(setup_.deviceWidth * zoom)));
    const int height = std::max(1, static_cast<int>(std::lround(setup_.deviceHeight * zoom)));
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // OpenGL first; a system without it still gets a window for SDL_Renderer.
    window_ = engine::WindowRenderer::createWindow("Cloud Stepper", SDL_WINDOWPOS_CENTERED,
                                                   SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        LOG_ERROR("main", "cannot open a %dx%d window: %s", width, height, SDL_GetError());
        return false;
    }
    renderer_ = engine::WindowRenderer::create(window_, true);
    if (!renderer_) {
        return false;
    }
    // Captures in a window do not hold the frame loop up; their answer comes when written.
    engine::ScreenCapture::instance().setWaitForEncoder(false);
    updateLayout();
    LOG_INFO("main", "window %dx%d (zoom %.3f)", width, height, static_cast<double>(zoom));
    return true;
}

void WindowLoop::updateLayout() {
    int outputWidth = 0;
    int outputHeight = 0;
    renderer_->outputSize(outputWidth, outputHeight);
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    pixelRect_ = letterbox(static_cast<float>(outputWidth), static_cast<float>(outputHeight),
                           setup_.deviceWidth, setup_.deviceHeight);
    pointRect_ = letterbox(static_cast<float>(windowWidth), static_cast<float>(windowHeight),
                           setup_.deviceWidth, setup_.deviceHeight);
    // Frames cover the letterboxed rectangle only, so they always have the device's aspect.
    frameReady_ = renderer_->setFrameRect(
        static_cast<int>(pixelRect_.origin.x), static_cast<int>(pixelRect_.origin.y),
        static_cast<int>(pixelRect_.size.width), static_cast<int>(pixelRect_.size.height));
}

engine::Vec2 WindowLoop::toDesign(float windowX, float windowY) const {
    const engine::Size window = engine::Director::instance().windowSize();
    const float u = (windowX - pointRect_.origin.x) / pointRect_.size.width;
    const float v = (windowY - pointRect_.origin.y) / pointRect_.size.height;
    return {u * window.width, (1.0f - v) * window.height};
}

void WindowLoop::step(bool toWindow) {
    runBeforeStep();
    engine::Director& director = engine::Director::instance();
    // A step that is not shown is drawn without pixels, unless a capture waits: then it is
    // drawn where the capture can read it, shown or not.
    const bool draws =
        frameReady_ && (toWindow || engine::ScreenCapture::instance().hasPendingRequest());
    if (!draws) {
        director.stepFrame(nullRenderer_);
        return;
    }
    engine::Renderer& renderer = renderer_->renderer();
    // The director draws the statistics overlay itself when they show.
    director.stepFrame(renderer);
}

void WindowLoop::present() {
    renderer_->present();
}

bool WindowLoop::stepFrame() {
    if (!pumpEvents(true)) {
        return false;
    }
    if (!engine::Director::instance().isAnimating()) {
        return true;
    }
    step(true);
    present();
    return !quit_;
}

void WindowLoop::runInteractive() {
    engine::Director& director = engine::Director::instance();
    const auto frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    std::uint64_t last = SDL_GetPerformanceCounter();
    double pending = 0;
    while (pumpEvents(false)) {
        const std::uint64_t now = SDL_GetPerformanceCounter();
        const double elapsed = static_cast<double>(now - last) / frequency;
        last = now;
        if (!director.isAnimating()) {
            // Stopped in the background: no frames, and the time away is not owed later.
            pending = 0;
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        int steps = 0;
        if (elapsed > longGapSeconds) {
            steps = 1;
            pending = 0;
        } else {
            pending += elapsed;
            steps = static_cast<int>(pending / stepSeconds + 1e-6);
            pending = std::max(0.0, pending - steps * stepSeconds);
            if (steps > maxStepsPerDraw) {
                steps = maxStepsPerDraw;
                pending = 0;
            }
        }
        if (steps == 0) {
            SDL_Delay(1);
            continue;
        }
        showFrame(steps);
    }
}

void WindowLoop::showFrame(int steps) {
    for (int i = 0; i < steps; ++i) {
        step(i == steps - 1);
    }
    present();
}

bool WindowLoop::pumpEvents(bool scripted) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleEvent(event, scripted);
    }
    return !quit_ && !QuitRequest::requested();
}

void WindowLoop::handleEvent(const SDL_Event& event, bool scripted) {
    engine::Director& director = engine::Director::instance();
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateLayout();
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!scripted) {
                enterBackground();
            }
            return;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!scripted) {
                enterForeground();
            }
            return;
        default:
            return;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool pressed = event.type == SDL_KEYDOWN;
        const SDL_Keycode key = event.key.keysym.sym;
        if (pressed && key == SDLK_F11 && !event.key.repeat) {
            toggleFullscreen();
            return;
        }
        if (pressed && key == SDLK_F12 && !event.key.repeat) {
            screenshot();
            return;
        }
        if (scripted || event.key.repeat) {
            return;
        }
        if (const engine::KeyCode code = keyCodeOf(key); code != engine::KeyCode::Unknown) {
            director.queueKey(code, pressed);
        }
        if (const auto control = controlOfKey(key, event.key.keysym.mod)) {
            keys_.control(*control, pressed);
        }
        return;
    }
    default:
        break;
    }
    if (scripted) {
        return;
    }
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches arrive as fingers below; SDL's mouse copies of them are dropped.
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down == mouseDown_) {
                return;
            }
            mouseDown_ = down;
            if (down) {
                KeyControls::pointerDown();
            }
            queueTouch(
                down ? engine::TouchPhase::Began : engine::TouchPhase::Ended, mouseFinger,
                toDesign(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        }
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && mouseDown_) {
            queueTouch(
                engine::TouchPhase::Moved, mouseFinger,
                toDesign(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        }
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        int windowWidth = 0;
        int windowHeight = 0;
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        const engine::Vec2 location = toDesign(event.tfinger.x * static_cast<float>(windowWidth),
                                               event.tfinger.y * static_cast<float>(windowHeight));
        const auto fingerId = static_cast<std::int64_t>(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN) {
            KeyControls::pointerDown();
            const int id = nextFinger_++;
            fingers_[fingerId] = id;
            queueTouch(engine::TouchPhase::Began, id, location);
            return;
        }
        const auto found = fingers_.find(fingerId);
        if (found == fingers_.end()) {
            return;
        }
        if (event.type == SDL_FINGERMOTION) {
            queueTouch(engine::TouchPhase::Moved, found->second, location);
        } else {
            queueTouch(engine::TouchPhase::Ended, found->second, location);
            fingers_.erase(found);
        }
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameControllerOpen(event.cdevice.which) == nullptr) {
            LOG_WARN("main", "cannot open gamepad %d: %s", event.cdevice.which, SDL_GetError());
        }
        return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        if (const auto control = controlOfButton(event.cbutton.button)) {
            keys_.control(*control, event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        return;
    }
    default:
        return;
    }
}

void WindowLoop::queueTouch(engine::TouchPhase phase, int finger, engine::Vec2 location) {
    if (recorder_) {
        recorder_->touch(phase, finger, location);
    } else {
        engine::Director::instance().queueTouch(phase, finger, location);
    }
}

void WindowLoop::toggleFullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateLayout();
}

void WindowLoop::screenshot() {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string path =
        setup_.dataDir + "screenshot-" + stamp + "-" + std::to_string(++screenshots_) + ".png";
    std::error_code ignored;
    std::filesystem::create_directories(setup_.dataDir, ignored);
    // Taken from the next drawn frame and written on the capture's worker, so the window
    // does not stall while the picture is encoded.
    engine::captureScreen(
        [](bool ok, const std::string& written) {
            if (ok) {
                std::printf("screenshot: %s\n", written.c_str());
                std::fflush(stdout);
            }
        },
        path);
}

bool WindowLoop::capture(const std::string& fullPath) {
    return SceneCapture::writeNow(frameReady_ ? &renderer_->renderer() : nullptr, fullPath);
}

void WindowLoop::enterBackground() {
    if (background_ || !setup_.application) {
        return;
    }
    background_ = true;
    if (recorder_) {
        recorder_->lifecycle(true);
    }
    setup_.application->enterBackground();
}

void WindowLoop::enterForeground() {
    if (!background_ || !setup_.application) {
        return;
    }
    background_ = false;
    if (recorder_) {
        recorder_->lifecycle(false);
    }
    setup_.application->enterForeground();
}

} // namespace desktop
