/*
 * Turns SDL events into game input. A key event can go to the director's queue, to KeyControls or
 * to both, mouse and finger events become touches in design coordinates, and other events are
 * offered to the gamepad handler. Pointer touches and KeyControls share one sink.
 */
#include "desktop/WindowInput.h"

#include "desktop/SdlInput.h"
#include "engine/scene/Director.h"

#include <SDL.h>
#include <optional>
#include <utility>

namespace desktop {

// touches_ is declared before keys_, so the sink is copied before it is moved from; swapping the
// two members would leave touches_ a moved-from sink.
WindowInput::WindowInput(const PointerSurface& surface, KeyControls::TouchSink touches)
    : surface_(surface), touches_(touches), keys_(std::move(touches)) {}

void WindowInput::handleKey(const SDL_Event& event) {
    const bool pressed = event.type == SDL_KEYDOWN;
    const SDL_Keycode key = event.key.keysym.sym;
    if (const engine::KeyCode code = keyCodeOf(key); code != engine::KeyCode::Unknown) {
        engine::Director::instance().queueKey(code, pressed);
    }
    // Not an else: a key with a code may be a control too.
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
    case SDL_MOUSEMOTION:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const engine::Size points = surface_.pointSize();
        if (const auto touch = pointers_.touchOf(event, static_cast<int>(points.width),
                                                 static_cast<int>(points.height))) {
            if (touch->phase == engine::TouchPhase::Began) {
                KeyControls::pointerDown();
            }
            touches_(touch->phase, touch->id, surface_.toDesign(touch->x, touch->y));
        }
        return;
    }
    default:
        handleGamepadEvent(event, keys_);
        return;
    }
}

} // namespace desktop
