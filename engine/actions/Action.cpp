/*
 * Keeps an action's clock: start sets it to zero, and step advances it and hands apply the
 * fraction reached.
 */
#include "engine/actions/Action.h"

#include <algorithm>
#include <cassert>

namespace engine {

Action::Action(float duration) : duration_(std::max(0.0f, duration)) {}

void Action::start(ActionTarget* target) {
    target_ = target;
    elapsed_ = 0;
    running_ = true;
}

void Action::stop() {
    running_ = false;
}

void Action::step(float dt) {
    elapsed_ += dt;
    // A zero duration counts as done at once, so the division never sees it.
    apply(isDone() ? 1.0f : std::clamp(elapsed_ / duration_, 0.0f, 1.0f));
}

bool Action::isDone() const {
    return elapsed_ + timeTolerance >= duration_;
}

} // namespace engine
