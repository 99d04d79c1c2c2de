#pragma once

#include "engine/actions/Action.h"
#include "engine/actions/RelativeValue.h"

namespace engine {

// Turns the target by an angle (degrees, clockwise); relative, so concurrent turns add
// up, and it ends exactly `degrees` on from where it would be without it.
class RotateBy : public Action {
  public:
    static RotateBy* create(float duration, float degrees);
    void start(ActionTarget* target) override;
    void apply(float fraction) override;

  private:
    RotateBy(float duration, float degrees) : Action(duration), change_(degrees) {}
    float change_;
    RelativeValue<float> angle_;
};

} // namespace engine
