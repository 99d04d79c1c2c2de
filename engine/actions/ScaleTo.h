#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Scales the target from its scale at start to the given factors.
class ScaleTo : public Action {
  public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void start(ActionTarget* target) override;
    void apply(float fraction) override;

  private:
    ScaleTo(float duration, float scaleX, float scaleY)
        : Action(duration), endX_(scaleX), endY_(scaleY) {}
    float endX_, endY_;
    float startX_ = 1, startY_ = 1;
};

} // namespace engine
