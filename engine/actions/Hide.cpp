/*
 * Switches the target's visibility off as a one-time effect, reached through InstantAction's
 * apply.
 */
#include "engine/actions/Hide.h"

#include "engine/actions/ActionTarget.h"

namespace engine {

Hide* Hide::create() {
    auto* action = new Hide();
    action->autorelease();
    return action;
}

void Hide::perform(ActionTarget* target) {
    target->setVisible(false);
}

} // namespace engine
