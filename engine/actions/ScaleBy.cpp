/*
 * Interpolates each axis from the scale captured at start to that scale times its factor.
 */
#include "engine/actions/ScaleBy.h"

#include "engine/actions/ActionTarget.h"

namespace engine {

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleBy(duration, scaleX, scaleY);
    action->autorelease();
    return action;
}

ScaleBy* ScaleBy::reversed() const {
    // Factors of 2 and 4 become 0.5 and 0.25; both must be nonzero.
    return create(duration(), 1 / factorX_, 1 / factorY_);
}

void ScaleBy::start(ActionTarget* target) {
    Action::start(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleBy::apply(float fraction) {
    // Worked out from the captured start, not the current scale, so repeated steps do not
    // compound.
    const float endX = startX_ * factorX_;
    const float endY = startY_ * factorY_;
    target()->setScale(startX_ + (endX - startX_) * fraction,
                       startY_ + (endY - startY_) * fraction);
}

} // namespace engine
