/*
 * Switches the target's visibility on as a one-time effect, reached through InstantAction's apply.
 */
#include "engine/actions/Show.h"

#include "engine/actions/ActionTarget.h"

namespace engine {

Show* Show::create() {
    auto* action = new Show();
    action->autorelease();
    return action;
}

void Show::perform(ActionTarget* target) {
    target->setVisible(true);
}

} // namespace engine
