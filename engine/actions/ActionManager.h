#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Action;
class ActionTarget;

// The actions of one target, in the order they were run. Slots of stopped actions become null
// and are swept around each step, so a step can go on over the list while callbacks change it.
struct ActionTargetEntry {
    ActionTarget* target = nullptr;
    std::vector<Action*> actions;
    // Step number in which each action was added, to hold back actions run during a step.
    std::vector<std::uint64_t> addedInStep;
    std::size_t liveActions = 0;
};

// Holds and steps every running action. Owned by the Scheduler. It retains each running action
// and each target that has one; both are released through the autorelease pool, so nothing
// dies while a step still names it.
class ActionManager {
  public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // Starts `action` on `target`. `stepNumber` marks actions added during a step; those wait
    // for the next step.
    void add(Action* action, ActionTarget* target, std::uint64_t stepNumber);
    void remove(Action* action);
    void removeByTag(int tag, ActionTarget* target);
    void removeAll(ActionTarget* target);
    [[nodiscard]] Action* getByTag(int tag, const ActionTarget* target) const;
    [[nodiscard]] std::vector<int> tags(const ActionTarget* target) const;
    [[nodiscard]] std::size_t count(const ActionTarget* target) const;
    [[nodiscard]] std::size_t totalCount() const;

    // Steps the actions of running, unpaused targets, skipping those added in `stepNumber`.
    void step(float dt, std::uint64_t stepNumber);
    // Drops every action and target, stopping nothing.
    void clear();

  private:
    void removeAt(ActionTargetEntry& entry, std::size_t index);
    void sweep();

    // In the order targets got their first action.
    std::vector<ActionTargetEntry*> entries_;
    bool needsSweep_ = false;
};

} // namespace engine
