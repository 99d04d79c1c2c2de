#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Turns the target by an angle (degrees, clockwise); relative, so concurrent turns add up.
class RotateBy : public Action {
  public:
    static RotateBy* create(float duration, float degrees);
    void start(Node* target) override;
    void apply(float fraction) override;

  private:
    RotateBy(float duration, float degrees) : Action(duration), change_(degrees) {}
    float change_;
    float applied_ = 0;
};

} // namespace engine
