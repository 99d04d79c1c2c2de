#include "engine/actions/RepeatForever.h"

#include <cassert>

namespace engine {

RepeatForever* RepeatForever::create(Action* action) {
    assert(action && "RepeatForever of null");
    auto* repeat = new RepeatForever(action);
    repeat->autorelease();
    return repeat;
}

void RepeatForever::start(ActionTarget* target) {
    Action::start(target);
    inner_->start(target);
}

void RepeatForever::stop() {
    if (inner_->isRunning()) {
        inner_->stop();
    }
    Action::stop();
}

void RepeatForever::step(float dt) {
    // Bounded so a child far shorter than a step cannot spin; the time left over is dropped.
    constexpr int maxRoundsPerStep = 100;
    inner_->step(dt);
    for (int round = 0; round < maxRoundsPerStep && isRunning() && inner_->isDone(); ++round) {
        // May be a hair below zero when the round ended within the rounding allowance; stepping
        // by it keeps the rounds from drifting either way.
        const float carry = inner_->elapsed() - inner_->duration();
        inner_->start(target());
        if (!isRunning() || inner_->duration() <= 0) {
            return; // an instant child runs once a step
        }
        inner_->step(carry);
    }
}

} // namespace engine
