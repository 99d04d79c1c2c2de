#pragma once

#include "engine/actions/InstantAction.h"

namespace engine {

// Makes the target visible.
class Show : public InstantAction {
  public:
    static Show* create();

  protected:
    void perform(ActionTarget* target) override;
};

} // namespace engine
