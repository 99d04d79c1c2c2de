#include "engine/actions/Place.h"

#include "engine/scene/Node.h"

namespace engine {

Place* Place::create(Vec2 position) {
    auto* action = new Place(position);
    action->autorelease();
    return action;
}

void Place::perform(Node* target) {
    target->setPosition(position_);
}

} // namespace engine
