/*
 * Passes the share of the delta due at each fraction through position_, which start has to prime
 * with the target's current position first.
 */
#include "engine/actions/MoveBy.h"

#include "engine/actions/ActionTarget.h"

namespace engine {

MoveBy* MoveBy::create(float duration, Vec2 delta) {
    auto* action = new MoveBy(duration, delta);
    action->autorelease();
    return action;
}

void MoveBy::start(ActionTarget* target) {
    Action::start(target);
    position_.start(target->getPosition());
}

void MoveBy::apply(float fraction) {
    target()->setPosition(position_.next(target()->getPosition(), delta_ * fraction));
}

} // namespace engine
