#pragma once

#include "engine/actions/Action.h"
#include "engine/actions/RelativeValue.h"
#include "engine/math/Vec2.h"

namespace engine {

// Moves the target by `delta` over `duration`. Relative: concurrent moves (and anything else
// moving the node) add up, and it ends exactly `delta` away from where it would be without it.
class MoveBy : public Action {
  public:
    static MoveBy* create(float duration, Vec2 delta);
    void start(ActionTarget* target) override;
    void apply(float fraction) override;

  private:
    MoveBy(float duration, Vec2 delta) : Action(duration), delta_(delta) {}
    Vec2 delta_;
    RelativeValue<Vec2> position_;
};

} // namespace engine
