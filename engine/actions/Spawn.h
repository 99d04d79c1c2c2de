#pragma once

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"

#include <initializer_list>
#include <vector>

namespace engine {

// Runs its children side by side; its duration is the longest child's, the others finish early
// and wait. The spawn retains its children.
class Spawn : public Action {
  public:
    // Null entries are skipped.
    static Spawn* create(std::initializer_list<Action*> actions);
    static Spawn* create(const std::vector<Action*>& actions);
    void start(ActionTarget* target) override;
    void stop() override;
    void apply(float fraction) override;

  private:
    Spawn(std::vector<RefPtr<Action>> actions, float duration);
    std::vector<RefPtr<Action>> actions_;
    std::vector<bool> finished_;
};

} // namespace engine
