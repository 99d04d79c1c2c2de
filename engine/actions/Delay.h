#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Does nothing for its duration; the gap in a sequence.
class Delay : public Action {
  public:
    static Delay* create(float duration);
    void apply(float) override {}

  private:
    explicit Delay(float duration) : Action(duration) {}
};

} // namespace engine
