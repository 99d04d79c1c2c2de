#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Vec2.h"

namespace engine {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger, from down to up. Locations are in window design units, origin bottom-left.
class Touch : public Ref {
  public:
    static Touch* create(int id, Vec2 location);

    [[nodiscard]] int getId() const { return id_; }
    [[nodiscard]] Vec2 getLocation() const { return location_; }
    // Where the finger was before the last move (the down location until it moves).
    [[nodiscard]] Vec2 getPreviousLocation() const { return previousLocation_; }
    [[nodiscard]] Vec2 getStartLocation() const { return startLocation_; }
    [[nodiscard]] Vec2 getDelta() const { return location_ - previousLocation_; }

    void moveTo(Vec2 location);

  private:
    Touch(int id, Vec2 location)
        : id_(id), location_(location), previousLocation_(location), startLocation_(location) {}

    int id_;
    Vec2 location_;
    Vec2 previousLocation_;
    Vec2 startLocation_;
};

} // namespace engine
