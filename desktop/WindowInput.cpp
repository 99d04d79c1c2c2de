#include "desktop/WindowInput.h"

#include "desktop/GameWindow.h"
#include "desktop/InputRoute.h"
#include "desktop/SdlInput.h"
#include "engine/scene/Director.h"

#include <SDL.h>
#include <optional>

namespace desktop {

namespace {

constexpr int mouseFinger = 0;

} // namespace

WindowInput::WindowInput(const GameWindow& window, InputRoute& route)
    : window_(window), route_(route),
      keys_([&route](engine::TouchPhase phase, int finger, engine::Vec2 location) {
          route.touch(phase, finger, location);
      }) {}

void WindowInput::handleKey(const SDL_Event& event) {
    const bool pressed = event.type == SDL_KEYDOWN;
    const SDL_Keycode key = event.key.keysym.sym;
    if (const engine::KeyCode code = keyCodeOf(key); code != engine::KeyCode::Unknown) {
        engine::Director::instance().queueKey(code, pressed);
    }
    if (const auto control = controlOfKey(key, event.key.keysym.mod)) {
        keys_.control(*control, pressed);
    }
}

void WindowInput::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKey(event);
        return;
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
            route_.touch(down ? engine::TouchPhase::Began : engine::TouchPhase::Ended, mouseFinger,
                         window_.toDesign(static_cast<float>(event.button.x),
                                          static_cast<float>(event.button.y)));
        }
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && mouseDown_) {
            route_.touch(engine::TouchPhase::Moved, mouseFinger,
                         window_.toDesign(static_cast<float>(event.motion.x),
                                          static_cast<float>(event.motion.y)));
        }
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const engine::Vec2 location = window_.fingerToDesign(event.tfinger.x, event.tfinger.y);
        if (event.type == SDL_FINGERDOWN) {
            KeyControls::pointerDown();
        }
        if (const auto touch = fingers_.touchOf(event)) {
            route_.touch(touch->phase, touch->id, location);
        }
        return;
    }
    default:
        handleGamepadEvent(event, keys_);
        return;
    }
}

} // namespace desktop
