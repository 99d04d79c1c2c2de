/*
 * Scales the opacity captured at start by the fraction still left, so a step depends only on its
 * fraction and not on the steps before it.
 */
#include "engine/actions/FadeOut.h"

#include "engine/actions/ActionTarget.h"

#include <cmath>

namespace engine {

FadeOut* FadeOut::create(float duration) {
    auto* action = new FadeOut(duration);
    action->autorelease();
    return action;
}

void FadeOut::start(ActionTarget* target) {
    Action::start(target);
    from_ = target->getOpacity();
}

void FadeOut::apply(float fraction) {
    // From 200, a fraction of 0.25 gives 150.
    const float opacity = static_cast<float>(from_) * (1 - fraction);
    target()->setOpacity(static_cast<std::uint8_t>(std::lround(opacity)));
}

} // namespace engine
