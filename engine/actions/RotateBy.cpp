/*
 * Adds a growing share of change_ to the target's rotation through angle_, which start primes.
 * change_ is not wrapped, so 720 means two full turns.
 */
#include "engine/actions/RotateBy.h"

#include "engine/actions/ActionTarget.h"

namespace engine {

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* action = new RotateBy(duration, degrees);
    action->autorelease();
    return action;
}

void RotateBy::start(ActionTarget* target) {
    Action::start(target);
    angle_.start(target->getRotation());
}

void RotateBy::apply(float fraction) {
    target()->setRotation(angle_.next(target()->getRotation(), change_ * fraction));
}

} // namespace engine
