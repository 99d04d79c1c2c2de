/*
 * Turns key and gamepad events into touches or focus moves, depending on the running scene.
 * control() looks the scene up afresh for each event and picks a touch point, and hold() pairs
 * each Began with one Ended through held_. Since the scene or the focus can change while a key is
 * down, a release relies on the stored point, not on what is on screen by then.
 */
#include "desktop/KeyControls.h"

#include "engine/scene/Director.h"
#include "engine/scene/MenuFocus.h"
#include "engine/scene/MenuItem.h"

namespace desktop {

namespace {

// Indexes held_, so the order and the count must match that array.
enum Slot : std::size_t { leftSlot, rightSlot, pressSlot, backSlot };

std::optional<engine::Vec2> touchPointOf(const engine::MenuItem* item) {
    if (!item) {
        return std::nullopt;
    }
    return engine::MenuFocus::touchPoint(*item);
}

engine::MenuFocus::Move moveOf(KeyControls::Control control) {
    switch (control) {
    case KeyControls::Control::Left:
        return engine::MenuFocus::Move::Left;
    case KeyControls::Control::Right:
        return engine::MenuFocus::Move::Right;
    case KeyControls::Control::Up:
        return engine::MenuFocus::Move::Up;
    case KeyControls::Control::Down:
        return engine::MenuFocus::Move::Down;
    case KeyControls::Control::Previous:
        return engine::MenuFocus::Move::Previous;
    // Only Next gets here from control(), which handles Press and Back itself.
    default:
        return engine::MenuFocus::Move::Next;
    }
}

} // namespace

void KeyControls::pointerDown() {
    engine::MenuFocus::setShown(false);
}

void KeyControls::hold(std::size_t slot, int finger, bool pressed,
                       std::optional<engine::Vec2> location) {
    std::optional<engine::Vec2>& held = held_[slot];
    // A repeated press finds the slot taken and sends no second Began; a press without a location
    // sends nothing, so its release is ignored as well.
    if (pressed && !held && location) {
        held = location;
        sink_(engine::TouchPhase::Began, finger, *location);
    } else if (!pressed && held) {
        // Uses the stored point and ignores location, so the touch ends even if the button has
        // gone.
        sink_(engine::TouchPhase::Ended, finger, *held);
        held.reset();
    }
}

void KeyControls::control(Control control, bool pressed) {
    engine::Director& director = engine::Director::instance();
    engine::MenuFocus focus(director.runningScene());
    if (pressed) {
        engine::MenuFocus::setShown(true);
    }
    switch (control) {
    case Control::Press:
        hold(pressSlot, pressFinger, pressed, touchPointOf(focus.focused()));
        return;
    case Control::Back:
        hold(backSlot, backFinger, pressed, touchPointOf(focus.backItem()));
        return;
    case Control::Left:
    case Control::Right: {
        const bool right = control == Control::Right;
        const std::size_t slot = right ? rightSlot : leftSlot;
        // A tap that went down in play comes up even if the play scene is gone meanwhile.
        if (focus.hasItems() && !held_[slot]) {
            // The release of a focus move needs no action, since no touch went down.
            if (pressed) {
                focus.move(moveOf(control));
            }
            return;
        }
        // In a 320 by 569 window Left touches (80, 284.5) and Right (240, 284.5).
        const engine::Size window = director.windowSize();
        hold(slot, right ? rightFinger : leftFinger, pressed,
             engine::Vec2{window.width * (right ? 0.75f : 0.25f), window.height / 2});
        return;
    }
    default:
        if (pressed) {
            focus.move(moveOf(control));
        }
        return;
    }
}

} // namespace desktop
