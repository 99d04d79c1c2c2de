#include "engine/actions/MoveBy.h"

#include "engine/scene/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, Vec2 delta) {
    auto* action = new MoveBy(duration, delta);
    action->autorelease();
    return action;
}

void MoveBy::start(Node* target) {
    Action::start(target);
    applied_ = {};
}

void MoveBy::apply(float fraction) {
    const Vec2 offset = delta_ * fraction;
    target()->setPosition(target()->getPosition() + (offset - applied_));
    applied_ = offset;
}

} // namespace engine
