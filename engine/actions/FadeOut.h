#pragma once

#include "engine/actions/Action.h"

#include <cstdint>

namespace engine {

// Fades the target from its opacity at start to 0.
class FadeOut : public Action {
  public:
    static FadeOut* create(float duration);
    void start(ActionTarget* target) override;
    void apply(float fraction) override;

  private:
    explicit FadeOut(float duration) : Action(duration) {}
    std::uint8_t from_ = 255;
};

} // namespace engine
