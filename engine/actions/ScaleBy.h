#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Multiplies the target's scale at start by the given factors over the duration.
class ScaleBy : public Action {
  public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    // A new action that divides by the same factors (undoes this one).
    [[nodiscard]] ScaleBy* reversed() const;
    void start(ActionTarget* target) override;
    void apply(float fraction) override;

  private:
    ScaleBy(float duration, float factorX, float factorY)
        : Action(duration), factorX_(factorX), factorY_(factorY) {}
    float factorX_, factorY_;
    float startX_ = 1, startY_ = 1;
};

} // namespace engine
