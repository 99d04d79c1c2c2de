/*
 * Creates autoreleased touches and moves them, remembering one earlier position.
 */
#include "engine/events/Touch.h"

namespace engine {

Touch* Touch::create(int id, Vec2 location) {
    auto* touch = new Touch(id, location);
    touch->autorelease();
    return touch;
}

void Touch::moveTo(Vec2 location) {
    // Must run first, or both positions would equal the new one.
    previousLocation_ = location_;
    location_ = location;
}

} // namespace engine
