/*
 * Raises the target's opacity in a straight line from its value at the start to 255.
 */
#include "engine/actions/FadeIn.h"

#include "engine/actions/ActionTarget.h"

#include <cmath>

namespace engine {

FadeIn* FadeIn::create(float duration) {
    auto* action = new FadeIn(duration);
    action->autorelease();
    return action;
}

void FadeIn::start(ActionTarget* target) {
    Action::start(target);
    from_ = target->getOpacity();
}

void FadeIn::apply(float fraction) {
    const float opacity =
        static_cast<float>(from_) + (255.0f - static_cast<float>(from_)) * fraction;
    // Rounds to the nearest step where a bare cast would cut off; from 55, a fraction of 0.5 gives
    // 155.
    target()->setOpacity(static_cast<std::uint8_t>(std::lround(opacity)));
}

} // namespace engine
