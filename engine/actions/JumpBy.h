#pragma once

#include "engine/actions/Action.h"
#include "engine/actions/RelativeValue.h"
#include "engine/math/Vec2.h"

namespace engine {

// Moves the target by `delta` in `jumps` arcs of `height`. At fraction t, with f the fractional
// part of t·jumps, the offset from the start is (dx·t, height·4·f·(1 − f) + dy·t). Relative
// like MoveBy: it stacks with other moves and ends exactly on the whole delta.
class JumpBy : public Action {
  public:
    static JumpBy* create(float duration, Vec2 delta, float height, int jumps);
    void start(ActionTarget* target) override;
    void apply(float fraction) override;
    // The offset from the start at `fraction`.
    [[nodiscard]] Vec2 offsetAt(float fraction) const;

  private:
    JumpBy(float duration, Vec2 delta, float height, int jumps)
        : Action(duration), delta_(delta), height_(height), jumps_(jumps) {}
    Vec2 delta_;
    float height_;
    int jumps_;
    RelativeValue<Vec2> position_;
};

} // namespace engine
