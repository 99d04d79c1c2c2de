#pragma once

#include "engine/actions/Action.h"
#include "engine/math/Vec2.h"

namespace engine {

// Moves the target by `delta` over `duration`. It applies only the change since its last step,
// so concurrent moves (and anything else moving the node) add up.
class MoveBy : public Action {
  public:
    static MoveBy* create(float duration, Vec2 delta);
    void start(Node* target) override;
    void apply(float fraction) override;

  private:
    MoveBy(float duration, Vec2 delta) : Action(duration), delta_(delta) {}
    Vec2 delta_;
    Vec2 applied_;
};

} // namespace engine
