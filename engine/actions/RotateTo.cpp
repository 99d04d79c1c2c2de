/*
 * Interpolates linearly from the rotation found at start, using a change worked out once there.
 */
#include "engine/actions/RotateTo.h"

#include "engine/actions/ActionTarget.h"

#include <cmath>

namespace engine {

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* action = new RotateTo(duration, degrees);
    action->autorelease();
    return action;
}

void RotateTo::start(ActionTarget* target) {
    Action::start(target);
    start_ = target->getRotation();
    // The short way round: the change lies in (-180, 180].
    change_ = std::fmod(end_ - start_, 360.0f);
    // fmod leaves a value between -360 and 360, so one correction is enough: from 10 to 350, 340
    // becomes -20.
    if (change_ > 180) {
        change_ -= 360;
    } else if (change_ <= -180) {
        change_ += 360;
    }
}

void RotateTo::apply(float fraction) {
    target()->setRotation(start_ + change_ * fraction);
}

} // namespace engine
