#pragma once

#include "engine/actions/InstantAction.h"

namespace engine {

// Makes the target invisible.
class Hide : public InstantAction {
  public:
    static Hide* create();

  protected:
    void perform(ActionTarget* target) override;
};

} // namespace engine
