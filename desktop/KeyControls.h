#pragma once

#include "engine/events/Touch.h"
#include "engine/math/Vec2.h"

#include <array>
#include <functional>
#include <optional>

namespace desktop {

// What the keyboard and the gamepad do, as touches. Where the running scene has buttons a
// finger could reach (title, help, pause, result), the arrows and Tab move a focus between
// them and a press touches the focused button's centre; the back control touches the screen's
// back button (the pause button in play, CONTINUE on the pause overlay, TITLE on the result
// screen, the backdrop of the help). Where none is focusable (the play scene), Left and Right
// tap the left and right half at mid height.
//
// Every press is a touch down when the key goes down and up at the same point when it comes
// up, so the button looks pressed while the key is held, and a recording of the touches
// replays the session exactly.
class KeyControls {
  public:
    enum class Control { Left, Right, Up, Down, Next, Previous, Press, Back };
    using TouchSink = std::function<void(engine::TouchPhase, int finger, engine::Vec2 location)>;

    // Fingers of their own, far from the window's and the scripts'.
    static constexpr int leftFinger = 900001;
    static constexpr int rightFinger = 900002;
    static constexpr int pressFinger = 900003;
    static constexpr int backFinger = 900004;

    explicit KeyControls(TouchSink sink) : sink_(std::move(sink)) {}

    // A control went down (pressed) or up, over the director's running scene.
    void control(Control control, bool pressed);
    // A mouse button or a finger went down: the focus ring goes until the next key.
    static void pointerDown();

  private:
    // Down now at `location`, if there is one; up where it went down.
    void hold(std::size_t slot, int finger, bool pressed, std::optional<engine::Vec2> location);

    TouchSink sink_;
    // Where each held control's touch went down: left, right, press, back.
    std::array<std::optional<engine::Vec2>, 4> held_;
};

} // namespace desktop
