/*
 * Translates SDL keyboard, gamepad, mouse and finger events into engine key codes, focus controls
 * and touches. Keys go through plain lookups, while gamepad buttons are handed straight to the
 * KeyControls passed in. Pointer events enter at touchOf, which splits them by device and gives
 * touches in window points; pointToDesign turns such a point into design units, using the
 * rectangle letterbox computed. Only PointerTouches remembers anything between events, the held
 * mouse button and the live fingers, so it has to see downs, moves and ups in the order they
 * happened.
 */
#include "desktop/SdlInput.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

namespace desktop {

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

// Separate from keyCodeOf, so a change to one table does not reach the other: Tab and keypad Enter
// are controls here but Unknown there, and Space and Return share one control here.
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
        // KMOD_SHIFT holds the bits of both shift keys, so either one reverses the direction,
        // whatever other modifiers are down.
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

namespace {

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

} // namespace

void handleGamepadEvent(const SDL_Event& event, KeyControls& controls) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // On this event `which` is a device index, the number the open call takes. SDL sends
        // button events only for opened controllers. The handle is not kept, because removal finds
        // it again by instance id.
        if (SDL_GameControllerOpen(event.cdevice.which) == nullptr) {
            LOG_WARN("main", "cannot open gamepad %d: %s", event.cdevice.which, SDL_GetError());
        }
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Here `which` is the pad's instance id, not its device index.
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.cdevice.which)) {
            SDL_GameControllerClose(pad);
        }
        return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Presses and releases both go through, told apart by the flag; unmapped buttons stop
        // here.
        if (const auto control = controlOfButton(event.cbutton.button)) {
            controls.control(*control, event.type == SDL_CONTROLLERBUTTONDOWN);
        }
        return;
    default:
        return;
    }
}

// The smaller of the two ratios makes both sides fit. A 400x300 device in a 1000x600 area gets
// min(2.5, 2) = 2, so 800x600 at (100, 0). Device sides must not be zero, as they are divisors.
engine::Rect letterbox(float areaWidth, float areaHeight, int deviceWidth, int deviceHeight) {
    const float scale = std::min(areaWidth / static_cast<float>(deviceWidth),
                                 areaHeight / static_cast<float>(deviceHeight));
    // Sides are whole numbers and at least 1, which keeps pointToDesign from dividing by zero when
    // the area is tiny.
    const float width = std::max(1.0f, std::floor(static_cast<float>(deviceWidth) * scale));
    const float height = std::max(1.0f, std::floor(static_cast<float>(deviceHeight) * scale));
    return {std::floor((areaWidth - width) / 2), std::floor((areaHeight - height) / 2), width,
            height};
}

engine::Vec2 pointToDesign(const engine::Rect& frame, float x, float y) {
    const engine::Size window = engine::Director::instance().windowSize();
    // With a frame of 800x600 at (100, 0), the point (300, 150) gives u = v = 0.25, so a quarter
    // of the width and three quarters of the height. Nothing is clamped: points on the bars land
    // outside the design area.
    const float u = (x - frame.origin.x) / frame.size.width;
    const float v = (y - frame.origin.y) / frame.size.height;
    return {u * window.width, (1.0f - v) * window.height};
}

std::optional<PointerTouches::Touch> PointerTouches::touchOf(const SDL_Event& event,
                                                             int windowWidth, int windowHeight) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        return mouseTouch(event);
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        return fingerTouch(event, windowWidth, windowHeight);
    default:
        return std::nullopt;
    }
}

std::optional<PointerTouches::Touch> PointerTouches::mouseTouch(const SDL_Event& event) {
    constexpr int mouse = 0;
    if (event.type == SDL_MOUSEMOTION) {
        // Motion without the button held is hovering and makes no touch.
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) {
            return std::nullopt;
        }
        return Touch{engine::TouchPhase::Moved, mouse, static_cast<float>(event.motion.x),
                     static_cast<float>(event.motion.y)};
    }
    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
        return std::nullopt;
    }
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // Lets through only real changes, so each Began is followed by one Ended, and a release whose
    // press was not seen here is dropped.
    if (down == mouseDown_) {
        return std::nullopt;
    }
    mouseDown_ = down;
    return Touch{down ? engine::TouchPhase::Began : engine::TouchPhase::Ended, mouse,
                 static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
}

std::optional<PointerTouches::Touch>
PointerTouches::fingerTouch(const SDL_Event& event, int windowWidth, int windowHeight) {
    const auto finger = static_cast<std::int64_t>(event.tfinger.fingerId);
    const float x = event.tfinger.x * static_cast<float>(windowWidth);
    const float y = event.tfinger.y * static_cast<float>(windowHeight);
    if (event.type == SDL_FINGERDOWN) {
        // Counting from 1 keeps fingers apart from the mouse's 0, and an id is not handed out
        // again after its finger lifts.
        const int id = nextFinger_++;
        fingerIds_[finger] = id;
        return Touch{engine::TouchPhase::Began, id, x, y};
    }
    const auto found = fingerIds_.find(finger);
    if (found == fingerIds_.end()) {
        return std::nullopt;
    }
    const int id = found->second;
    if (event.type == SDL_FINGERMOTION) {
        return Touch{engine::TouchPhase::Moved, id, x, y};
    }
    // The id was copied out above, since erasing invalidates the iterator. Removing the entry also
    // lets anyDown turn false.
    fingerIds_.erase(found);
    return Touch{engine::TouchPhase::Ended, id, x, y};
}

} // namespace desktop
