#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Turns the target to an angle (degrees, clockwise) the short way round.
class RotateTo : public Action {
  public:
    static RotateTo* create(float duration, float degrees);
    void start(ActionTarget* target) override;
    void apply(float fraction) override;

  private:
    RotateTo(float duration, float degrees) : Action(duration), end_(degrees) {}
    float end_;
    float start_ = 0;
    float change_ = 0;
};

} // namespace engine
