#pragma once

#include "engine/actions/ActionManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ActionTarget;

// A node's per-frame update, in the order of the scheduling calls.
struct UpdateEntry {
    ActionTarget* target = nullptr;
    std::uint64_t addedInStep = 0;
    bool removed = false;
};

// The engine runtime's clock of actions and callbacks. One step: every action, then the per-frame
// updates, then the interval timers. Only targets that are running and not paused take part;
// the rest keep their place and wait. Anything added during a step takes part from the next
// step on. Callbacks may add, remove and stop anything, including themselves and their node.
class Scheduler {
  public:
    static Scheduler& instance();
    Scheduler() = default;
    // Drops every action, update and timer, stopping nothing; a node that outlives its
    // runtime keeps no trace of them.
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void step(float dt);
    // True while a step runs: an action run now takes its first step in the next step; one run
    // outside takes its first step in the coming step, with the full dt.
    [[nodiscard]] bool isStepping() const { return stepping_; }

    [[nodiscard]] ActionManager& actionManager() { return actions_; }
    // Zero outside a step.
    [[nodiscard]] std::uint64_t currentStepNumber() const { return stepping_ ? stepNumber_ : 0; }

    void scheduleUpdate(ActionTarget* target);
    void unscheduleUpdate(ActionTarget* target);
    // Replaces the callback and interval of an existing (target, key), keeping its time.
    void schedule(ActionTarget* target, const std::string& key, std::function<void(float)> callback,
                  float interval, bool once);
    void unschedule(ActionTarget* target, const std::string& key);
    void unscheduleAll(ActionTarget* target);
    [[nodiscard]] bool isScheduled(const ActionTarget* target, const std::string& key) const;
    [[nodiscard]] std::size_t timerCount() const;
    [[nodiscard]] std::size_t updateCount() const;

  private:
    struct Timer {
        ActionTarget* target = nullptr;
        std::string key;
        std::function<void(float)> callback;
        float interval = 0;
        float accumulated = 0;
        float sinceFired = 0;
        std::uint64_t addedInStep = 0;
        bool once = false;
        bool removed = false;
    };

    void stepUpdates(float dt);
    void stepTimers(float dt);
    void sweep();
    [[nodiscard]] Timer* findTimer(const ActionTarget* target, const std::string& key) const;

    ActionManager actions_;
    std::vector<std::unique_ptr<UpdateEntry>> updates_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::uint64_t stepNumber_ = 0;
    bool stepping_ = false;
    bool needsSweep_ = false;
};

} // namespace engine
