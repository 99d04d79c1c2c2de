/*
 * Creates the wait in the autorelease pool; a caller that keeps it must retain it.
 */
#include "engine/actions/Delay.h"

namespace engine {

Delay* Delay::create(float duration) {
    auto* action = new Delay(duration);
    action->autorelease();
    return action;
}

} // namespace engine
