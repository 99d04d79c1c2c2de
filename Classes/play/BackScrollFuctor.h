#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Vec2.h"

// One scrolling element's base position and the fraction of the camera's movement it follows.
class BackScrollFuctor : public engine::Ref {
  public:
    static BackScrollFuctor* create(engine::Vec2 position, float speedFuctor);
    [[nodiscard]] engine::Vec2 getPosition() const { return position; }
    [[nodiscard]] float getSpeedFuctor() const { return speedFuctor; }

  private:
    BackScrollFuctor(engine::Vec2 basePosition, float factor)
        : position(basePosition), speedFuctor(factor) {}

    engine::Vec2 position;
    float speedFuctor;
};
