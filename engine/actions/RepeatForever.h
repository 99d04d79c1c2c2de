#pragma once

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Runs its child again and again; time past the end of one round counts toward the next, so
// rounds do not drift. Never done; stop it by tag or with the node's cleanup. Retains its child.
class RepeatForever : public Action {
  public:
    static RepeatForever* create(Action* action);
    void start(ActionTarget* target) override;
    void stop() override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override { return false; }
    void apply(float) override {}
    [[nodiscard]] Action* innerAction() const { return inner_.get(); }

  private:
    explicit RepeatForever(Action* action) : Action(0), inner_(action) {}
    RefPtr<Action> inner_;
};

} // namespace engine
