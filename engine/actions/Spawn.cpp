/*
 * Gives the unfinished children the same elapsed time, each as a fraction of its own duration.
 * finished_ runs parallel to actions_, and a child marked there is neither applied nor stopped
 * again until the next start.
 */
#include "engine/actions/Spawn.h"

#include "engine/actions/RepeatForever.h"

#include <algorithm>
#include <cassert>

namespace engine {

Spawn* Spawn::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}

Spawn* Spawn::create(const std::vector<Action*>& actions) {
    std::vector<RefPtr<Action>> kept;
    float duration = 0;
    for (Action* action : actions) {
        if (!action) {
            continue;
        }
        assert(!dynamic_cast<RepeatForever*>(action) &&
               "a repeat-forever never ends: not in a spawn");
        duration = std::max(duration, action->duration());
        kept.emplace_back(action);
    }
    auto* spawn = new Spawn(std::move(kept), duration);
    spawn->autorelease();
    return spawn;
}

// finished_ takes its size from the member actions_, which is declared first and already filled;
// the parameter has been moved from by then.
Spawn::Spawn(std::vector<RefPtr<Action>> actions, float duration)
    : Action(duration), actions_(std::move(actions)), finished_(actions_.size(), false) {}

void Spawn::start(ActionTarget* target) {
    Action::start(target);
    std::fill(finished_.begin(), finished_.end(), false);
    for (auto& child : actions_) {
        child->start(target);
        if (!isRunning()) {
            return;
        }
    }
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (!finished_[i]) {
            // Marked before the call, so a stop that re-enters through the child passes it over.
            finished_[i] = true;
            actions_[i]->stop();
        }
    }
    Action::stop();
}

void Spawn::apply(float fraction) {
    const float time = fraction * duration();
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) {
            continue;
        }
        Action* child = actions_[i].get();
        const float childDuration = child->duration();
        // Children of 1 and 4 seconds at fraction 0.5 give time 2: the longer gets 0.5 and the
        // shorter ends. A child of duration 0 never reaches the division.
        if (fraction < 1 && time + timeTolerance < childDuration) {
            child->apply(std::clamp(time / childDuration, 0.0f, 1.0f));
        } else {
            // A shorter child ends here and waits for the longest.
            child->apply(1);
            if (!isRunning()) {
                return;
            }
            finished_[i] = true;
            child->stop();
        }
        if (!isRunning()) {
            return;
        }
    }
}

} // namespace engine
