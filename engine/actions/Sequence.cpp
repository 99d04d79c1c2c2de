/*
 * Turns the sequence's fraction into a time and gives each child its own share of it. One apply
 * call finishes as many children as that time covers, while current_ and currentStarted_ carry the
 * position from step to step.
 */
#include "engine/actions/Sequence.h"

#include "engine/actions/RepeatForever.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {

// Drops nulls and sums the durations on the way, because the base constructor needs the total.
std::vector<RefPtr<Action>> collect(const std::vector<Action*>& actions, float& duration) {
    std::vector<RefPtr<Action>> kept;
    duration = 0;
    for (Action* action : actions) {
        if (!action) {
            continue;
        }
        assert(!dynamic_cast<RepeatForever*>(action) &&
               "a repeat-forever never ends: not in a sequence");
        duration += action->duration();
        kept.emplace_back(action);
    }
    return kept;
}

} // namespace

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}

Sequence* Sequence::create(const std::vector<Action*>& actions) {
    float duration = 0;
    auto kept = collect(actions, duration);
    auto* sequence = new Sequence(std::move(kept), duration);
    sequence->autorelease();
    return sequence;
}

Sequence::Sequence(std::vector<RefPtr<Action>> actions, float duration)
    : Action(duration), actions_(std::move(actions)) {}

void Sequence::start(ActionTarget* target) {
    Action::start(target);
    current_ = 0;
    currentStarted_ = false;
    if (!actions_.empty()) {
        // The first child captures its starting state now, as if it had been run itself.
        currentStarted_ = true;
        actions_.front()->start(target);
    }
}

void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) {
        // Cleared before the call, so a stop that re-enters through the child does not stop it
        // twice.
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    Action::stop();
}

void Sequence::apply(float fraction) {
    const float time = fraction * duration();
    float childStart = 0;
    for (std::size_t i = 0; i < current_; ++i) {
        childStart += actions_[i]->duration();
    }
    // Every child call may stop this sequence (a function removing the target): check after each.
    while (current_ < actions_.size()) {
        Action* child = actions_[current_].get();
        if (!currentStarted_) {
            currentStarted_ = true;
            child->start(target());
            if (!isRunning()) {
                return;
            }
        }
        const float childDuration = child->duration();
        const float childEnd = childStart + childDuration;
        // Children of 1 and 3 seconds at fraction 0.5 give time 2: the first is finished and the
        // second gets (2 - 1) / 3. An instant child ends where it starts, so it goes to the full
        // apply and never divides by 0. Fraction 1 finishes the rest whatever the rounding.
        if (fraction < 1 && time + timeTolerance < childEnd) {
            child->apply(std::clamp((time - childStart) / childDuration, 0.0f, 1.0f));
            return;
        }
        child->apply(1);
        if (!isRunning()) {
            return;
        }
        // Cleared before stopping the child, so this sequence's own stop, if called from there,
        // leaves the child alone.
        currentStarted_ = false;
        child->stop();
        if (!isRunning()) {
            return;
        }
        ++current_;
        childStart = childEnd;
    }
}

} // namespace engine
