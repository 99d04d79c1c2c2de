/*
 * Interpolates each axis linearly from the scale captured at start to a fixed end scale. Changes
 * made to the scale by others during the run are overwritten.
 */
#include "engine/actions/ScaleTo.h"

#include "engine/actions/ActionTarget.h"

namespace engine {

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleTo(duration, scaleX, scaleY);
    action->autorelease();
    return action;
}

void ScaleTo::start(ActionTarget* target) {
    Action::start(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::apply(float fraction) {
    // From 1 to 3, a fraction of 0.25 sets 1.5.
    target()->setScale(startX_ + (endX_ - startX_) * fraction,
                       startY_ + (endY_ - startY_) * fraction);
}

} // namespace engine
