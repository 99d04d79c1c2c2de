#pragma once

#include "engine/actions/Action.h"

namespace engine {

// An action of no duration: its effect happens once, in its first step (or when a sequence
// reaches it).
class InstantAction : public Action {
  public:
    void start(ActionTarget* target) override;
    void apply(float fraction) override;

  protected:
    InstantAction() : Action(0) {}
    virtual void perform(ActionTarget* target) = 0;

  private:
    bool performed_ = false;
};

} // namespace engine
