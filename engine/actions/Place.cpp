/*
 * Sets the target's position in one go, overwriting whatever it was; nothing is interpolated.
 */
#include "engine/actions/Place.h"

#include "engine/actions/ActionTarget.h"

namespace engine {

Place* Place::create(Vec2 position) {
    auto* action = new Place(position);
    action->autorelease();
    return action;
}

void Place::perform(ActionTarget* target) {
    target->setPosition(position_);
}

} // namespace engine
