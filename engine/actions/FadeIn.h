#pragma once

#include "engine/actions/Action.h"

#include <cstdint>

namespace engine {

// Fades the target from its opacity at start to 255.
class FadeIn : public Action {
  public:
    static FadeIn* create(float duration);
    void start(ActionTarget* target) override;
    void apply(float fraction) override;

  private:
    explicit FadeIn(float duration) : Action(duration) {}
    std::uint8_t from_ = 0;
};

} // namespace engine
