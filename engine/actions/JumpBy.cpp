/*
 * Moves the target along parabolic arcs by passing offsetAt's result through position_, which
 * start has to prime first.
 */
#include "engine/actions/JumpBy.h"

#include "engine/actions/ActionTarget.h"

#include <cmath>

namespace engine {

JumpBy* JumpBy::create(float duration, Vec2 delta, float height, int jumps) {
    auto* action = new JumpBy(duration, delta, height, jumps);
    action->autorelease();
    return action;
}

void JumpBy::start(ActionTarget* target) {
    Action::start(target);
    position_.start(target->getPosition());
}

Vec2 JumpBy::offsetAt(float fraction) const {
    const float arcs = fraction * static_cast<float>(jumps_);
    // With 2 jumps, fraction 0.25 gives f = 0.5 and the full height. At fraction 1, f is 0, so
    // only delta remains.
    const float f = arcs - std::floor(arcs);
    return {delta_.x * fraction, height_ * 4 * f * (1 - f) + delta_.y * fraction};
}

void JumpBy::apply(float fraction) {
    target()->setPosition(position_.next(target()->getPosition(), offsetAt(fraction)));
}

} // namespace engine
