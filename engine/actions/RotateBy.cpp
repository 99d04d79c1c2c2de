#include "engine/actions/RotateBy.h"

#include "engine/scene/Node.h"

namespace engine {

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* action = new RotateBy(duration, degrees);
    action->autorelease();
    return action;
}

void RotateBy::start(Node* target) {
    Action::start(target);
    applied_ = 0;
}

void RotateBy::apply(float fraction) {
    const float turned = change_ * fraction;
    target()->setRotation(target()->getRotation() + (turned - applied_));
    applied_ = turned;
}

} // namespace engine
