/*
 * Drives actions, per-frame updates and interval timers from one step call. Removal only marks an
 * entry, and sweep erases the marked ones before and after a step, so indexes and references stay
 * valid while callbacks run. Each target also holds a pointer to its update entry and a count of
 * its live timers, which must change together with the marks.
 */
#include "engine/actions/Scheduler.h"

#include "engine/actions/Action.h"
#include "engine/actions/ActionTarget.h"
#include "engine/base/Current.h"

#include <algorithm>
#include <cassert>

namespace engine {

Scheduler& Scheduler::instance() {
    return Current<Scheduler>::get("Scheduler");
}

Scheduler::~Scheduler() {
    // Removed entries are skipped: an update's target is already null, and a removed timer no
    // longer counts toward its target's total.
    for (auto& entry : updates_) {
        if (!entry->removed) {
            entry->target->updateEntry_ = nullptr;
        }
    }
    for (auto& timer : timers_) {
        if (!timer->removed) {
            timer->target->timerCount_ = 0;
        }
    }
}

void Scheduler::step(float dt) {
    assert(!stepping_ && "Scheduler::step called from inside a step");
    sweep();
    // Raised before the first use, so a running step is at least 1 and never matches the 0 given
    // to entries added outside a step.
    ++stepNumber_;
    stepping_ = true;
    actions_.step(dt, stepNumber_);
    stepUpdates(dt);
    stepTimers(dt);
    stepping_ = false;
    sweep();
}

void Scheduler::stepUpdates(float dt) {
    // Fixed up front, so entries appended by these callbacks are not visited. Entries an action
    // added earlier in this step are within the count, and addedInStep holds them back.
    const std::size_t count = updates_.size();
    for (std::size_t i = 0; i < count; ++i) {
        UpdateEntry& entry = *updates_[i];
        ActionTarget* target = entry.target;
        // removed has to be tested first, since the target of a removed entry is null.
        if (entry.removed || entry.addedInStep == stepNumber_ || !target->isRunning() ||
            target->isPaused()) {
            continue;
        }
        // Kept alive through its own update, which may remove it from its parent.
        target->retain();
        target->update(dt);
        target->release();
    }
}

void Scheduler::stepTimers(float dt) {
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Timer& timer = *timers_[i];
        ActionTarget* target = timer.target;
        if (timer.removed || timer.addedInStep == stepNumber_ || !target->isRunning() ||
            target->isPaused()) {
            continue;
        }
        // accumulated decides when to fire and keeps a remainder; sinceFired is the real time the
        // callback is told. With interval 0.1 and steps of 0.06, the second step fires with 0.12
        // and leaves 0.02 accumulated.
        timer.accumulated += dt;
        timer.sinceFired += dt;
        if (timer.interval > 0 && timer.accumulated + Action::timeTolerance < timer.interval) {
            continue;
        }
        // Copied and reset before the callback, so a replacement scheduled from inside it inherits
        // a fresh count.
        const float sinceFired = timer.sinceFired;
        timer.sinceFired = 0;
        // Keeps the remainder so an interval that is no multiple of the step keeps its rate; a
        // backlog larger than one interval is dropped, as a timer fires at most once a frame.
        timer.accumulated -= timer.interval;
        if (timer.interval <= 0 || timer.accumulated + Action::timeTolerance >= timer.interval) {
            timer.accumulated = 0;
        }
        // Retired before the callback runs, so the callback can schedule the same key again and
        // get a new timer.
        if (timer.once) {
            timer.removed = true;
            --target->timerCount_;
            needsSweep_ = true;
        }
        // Replacing or unscheduling this timer from its own callback marks it and never
        // touches the function that is running.
        target->retain();
        timer.callback(sinceFired);
        target->release();
    }
}

void Scheduler::scheduleUpdate(ActionTarget* target) {
    assert(target && "scheduleUpdate of null");
    if (target->updateEntry_) {
        return;
    }
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->addedInStep = currentStepNumber();
    target->updateEntry_ = entry.get();
    updates_.push_back(std::move(entry));
}

void Scheduler::unscheduleUpdate(ActionTarget* target) {
    UpdateEntry* entry = target ? target->updateEntry_ : nullptr;
    if (!entry) {
        return;
    }
    // Both links are cut at once, so the target can be scheduled again straight away with a new
    // entry while this one waits for the sweep.
    entry->removed = true;
    entry->target = nullptr;
    target->updateEntry_ = nullptr;
    needsSweep_ = true;
}

Scheduler::Timer* Scheduler::findTimer(const ActionTarget* target, const std::string& key) const {
    // The count spares targets without timers the linear search.
    if (!target || target->timerCount_ == 0) {
        return nullptr;
    }
    for (const auto& timer : timers_) {
        if (!timer->removed && timer->target == target && timer->key == key) {
            return timer.get();
        }
    }
    return nullptr;
}

void Scheduler::schedule(ActionTarget* target, const std::string& key,
                         std::function<void(float)> callback, float interval, bool once) {
    assert(target && "schedule on null");
    float accumulated = 0;
    float sinceFired = 0;
    if (Timer* existing = findTimer(target, key)) {
        // Outside a step the timer is changed in place and keeps its position in the firing order.
        if (!stepping_) {
            existing->callback = std::move(callback);
            existing->interval = std::max(0.0f, interval);
            existing->once = once;
            return;
        }
        // The existing one may be the callback running right now: retire it instead.
        accumulated = existing->accumulated;
        sinceFired = existing->sinceFired;
        unschedule(target, key);
    }
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    // A negative interval becomes 0, which fires in each step the target takes part in.
    timer->interval = std::max(0.0f, interval);
    timer->accumulated = accumulated;
    timer->sinceFired = sinceFired;
    timer->addedInStep = currentStepNumber();
    timer->once = once;
    ++target->timerCount_;
    timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(ActionTarget* target, const std::string& key) {
    if (Timer* timer = findTimer(target, key)) {
        timer->removed = true;
        --target->timerCount_;
        needsSweep_ = true;
    }
}

void Scheduler::unscheduleAll(ActionTarget* target) {
    if (!target) {
        return;
    }
    unscheduleUpdate(target);
    if (target->timerCount_ == 0) {
        return;
    }
    for (auto& timer : timers_) {
        if (!timer->removed && timer->target == target) {
            timer->removed = true;
            needsSweep_ = true;
        }
    }
    target->timerCount_ = 0;
}

bool Scheduler::isScheduled(const ActionTarget* target, const std::string& key) const {
    return findTimer(target, key) != nullptr;
}

std::size_t Scheduler::timerCount() const {
    // Marked timers stay in the vector until the sweep, so its size may be too high.
    return static_cast<std::size_t>(std::count_if(
        timers_.begin(), timers_.end(), [](const auto& timer) { return !timer->removed; }));
}

std::size_t Scheduler::updateCount() const {
    return static_cast<std::size_t>(std::count_if(
        updates_.begin(), updates_.end(), [](const auto& entry) { return !entry->removed; }));
}

void Scheduler::sweep() {
    // Runs only while stepping_ is false, because the step loops index both vectors.
    if (!needsSweep_) {
        return;
    }
    needsSweep_ = false;
    std::erase_if(updates_, [](const auto& entry) { return entry->removed; });
    std::erase_if(timers_, [](const auto& timer) { return timer->removed; });
}

} // namespace engine
