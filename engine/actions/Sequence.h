#pragma once

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace engine {

// Runs its children one after another; its duration is the sum of theirs, and each child owns
// its share of that time. Instant children run when the sequence reaches them. The sequence
// retains its children. A repeat-forever cannot be a child (it has no end).
class Sequence : public Action {
  public:
    // Null entries are skipped.
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    void start(ActionTarget* target) override;
    void stop() override;
    void apply(float fraction) override;

  private:
    Sequence(std::vector<RefPtr<Action>> actions, float duration);
    std::vector<RefPtr<Action>> actions_;
    // Children before this index are finished; this one is started (or none is, at size).
    std::size_t current_ = 0;
    bool currentStarted_ = false;
};

} // namespace engine
