#pragma once

#include "engine/actions/InstantAction.h"
#include "engine/math/Vec2.h"

namespace engine {

// Puts the target at a position.
class Place : public InstantAction {
  public:
    static Place* create(Vec2 position);

  protected:
    void perform(ActionTarget* target) override;

  private:
    explicit Place(Vec2 position) : position_(position) {}
    Vec2 position_;
};

} // namespace engine
