/*
 * Keeps one entry for each target that has live actions, reachable both from entries_ and from the
 * target's own actionEntry_. add creates the entry and starts the action; step advances the
 * actions and passes finished ones to removeAt, which the remove calls use too. Removal only nulls
 * a slot, or the entry's target once its last action goes, and sets needsSweep_. sweep, run before
 * and after the loops of a step, does the deleting and compacting, so indices and entry pointers
 * hold while an action's callback adds or removes others.
 */
#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/actions/ActionTarget.h"

#include <algorithm>
#include <cassert>

namespace engine {

ActionManager::~ActionManager() {
    clear();
}

void ActionManager::add(Action* action, ActionTarget* target, std::uint64_t stepNumber) {
    assert(action && target && "ActionManager::add needs an action and a target");
    assert(!action->isRunning() && "an action runs on one target at a time");
    ActionTargetEntry* entry = target->actionEntry_;
    if (!entry) {
        entry = new ActionTargetEntry();
        entry->target = target;
        // One retain for the whole entry, however many actions it holds; it is given back when the
        // last of them goes, or in clear.
        target->retain();
        target->actionEntry_ = entry;
        entries_.push_back(entry);
    }
    action->retain();
    entry->actions.push_back(action);
    entry->addedInStep.push_back(stepNumber);
    ++entry->liveActions;
    // Comes last, so the action is already retained, listed and counted if starting it leads back
    // into the manager.
    action->start(target);
}

// The slot must hold an action. It is nulled and counted out before stop runs, so a call from
// within stop sees the action as gone and cannot remove it a second time.
void ActionManager::removeAt(ActionTargetEntry& entry, std::size_t index) {
    Action* action = entry.actions[index];
    entry.actions[index] = nullptr;
    --entry.liveActions;
    needsSweep_ = true;
    if (action->isRunning()) {
        action->stop();
    }
    // Through the pool: the action may be the one stepping right now.
    action->autorelease();
    // Tested after stop, which can change both values: an action it runs on this target keeps the
    // count above 0 and so the entry alive, while a nested removal of the last other action has
    // already let go of the target.
    if (entry.liveActions == 0 && entry.target) {
        ActionTarget* target = entry.target;
        entry.target = nullptr;
        // From here on an action run on this target gets a fresh entry; this one stays in
        // entries_, dead, until the sweep.
        target->actionEntry_ = nullptr;
        // Through the pool as well: the target may be running its own callback.
        target->autorelease();
    }
}

void ActionManager::remove(Action* action) {
    if (!action || !action->target()) {
        return;
    }
    ActionTargetEntry* entry = action->target()->actionEntry_;
    if (!entry) {
        return;
    }
    const auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
    if (it != entry->actions.end()) {
        removeAt(*entry, static_cast<std::size_t>(it - entry->actions.begin()));
    }
}

// Removes only the first match in running order; further actions with the same tag go on.
void ActionManager::removeByTag(int tag, ActionTarget* target) {
    ActionTargetEntry* entry = target ? target->actionEntry_ : nullptr;
    if (!entry) {
        return;
    }
    for (std::size_t i = 0; i < entry->actions.size(); ++i) {
        if (entry->actions[i] && entry->actions[i]->getTag() == tag) {
            removeAt(*entry, i);
            return;
        }
    }
}

// The size is read anew on each pass, so an action that some stop adds to this entry is removed as
// well.
void ActionManager::removeAll(ActionTarget* target) {
    ActionTargetEntry* entry = target ? target->actionEntry_ : nullptr;
    // The entry lets go of its target with its last action.
    for (std::size_t i = 0; entry && entry->target && i < entry->actions.size(); ++i) {
        if (entry->actions[i]) {
            removeAt(*entry, i);
        }
    }
}

Action* ActionManager::getByTag(int tag, const ActionTarget* target) const {
    const ActionTargetEntry* entry = target ? target->actionEntry_ : nullptr;
    if (!entry) {
        return nullptr;
    }
    for (Action* action : entry->actions) {
        if (action && action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

// An action whose tag was never set yields -1, and a tag shared by two actions appears twice.
std::vector<int> ActionManager::tags(const ActionTarget* target) const {
    std::vector<int> result;
    const ActionTargetEntry* entry = target ? target->actionEntry_ : nullptr;
    if (entry) {
        for (Action* action : entry->actions) {
            if (action) {
                result.push_back(action->getTag());
            }
        }
    }
    return result;
}

std::size_t ActionManager::count(const ActionTarget* target) const {
    const ActionTargetEntry* entry = target ? target->actionEntry_ : nullptr;
    return entry ? entry->liveActions : 0;
}

// Entries waiting for the sweep add 0, since an entry loses its target only when its count is 0.
std::size_t ActionManager::totalCount() const {
    std::size_t total = 0;
    for (const ActionTargetEntry* entry : entries_) {
        total += entry->liveActions;
    }
    return total;
}

void ActionManager::step(float dt, std::uint64_t stepNumber) {
    sweep();
    // Entries and action slots added meanwhile lie past these counts or carry this step's
    // number; removed ones are null until the sweep.
    const std::size_t entryCount = entries_.size();
    for (std::size_t e = 0; e < entryCount; ++e) {
        // Refers to the heap object, not to the vector's element, so it stays valid when a
        // callback runs an action on a new target and entries_ grows.
        ActionTargetEntry& entry = *entries_[e];
        ActionTarget* target = entry.target;
        if (!target || !target->isRunning() || target->isPaused()) {
            continue;
        }
        const std::size_t actionCount = entry.actions.size();
        for (std::size_t i = 0; i < actionCount && entry.target; ++i) {
            Action* action = entry.actions[i];
            // The count alone does not hold back every new action: if in step 7 the first target's
            // action runs one on the second target, that one is already inside the second's count,
            // and only its mark 7 delays it to the next step.
            if (!action || entry.addedInStep[i] == stepNumber) {
                continue;
            }
            action->step(dt);
            // The step may have stopped it (or everything on the target) already.
            if (entry.actions[i] == action && action->isDone()) {
                removeAt(entry, i);
            }
            // Asks the local pointer because entry.target may be null by now; the target's release
            // waits in the pool.
            if (!target->isRunning() || target->isPaused()) {
                break;
            }
        }
    }
    sweep();
}

// Must not run inside the loops of step, as it moves slots and deletes entries.
void ActionManager::sweep() {
    if (!needsSweep_) {
        return;
    }
    needsSweep_ = false;
    std::size_t kept = 0;
    for (ActionTargetEntry* entry : entries_) {
        if (!entry->target) {
            delete entry;
            continue;
        }
        std::size_t slot = 0;
        for (std::size_t i = 0; i < entry->actions.size(); ++i) {
            if (entry->actions[i]) {
                // Both lists shift together to keep each action beside its step number: a, null, c
                // with 3, 3, 5 becomes a, c with 3, 5.
                entry->actions[slot] = entry->actions[i];
                entry->addedInStep[slot] = entry->addedInStep[i];
                ++slot;
            }
        }
        entry->actions.resize(slot);
        entry->addedInStep.resize(slot);
        entries_[kept++] = entry;
    }
    entries_.resize(kept);
}

void ActionManager::clear() {
    std::vector<ActionTargetEntry*> entries;
    entries.swap(entries_);
    for (ActionTargetEntry* entry : entries) {
        for (Action* action : entry->actions) {
            if (action) {
                action->release();
            }
        }
        if (entry->target) {
            // Reset before the release, which may delete the target; a target that lives on gets a
            // new entry with its next action.
            entry->target->actionEntry_ = nullptr;
            entry->target->release();
        }
        delete entry;
    }
    needsSweep_ = false;
}

} // namespace engine
