#include "engine/actions/InstantAction.h"

namespace engine {

void InstantAction::start(ActionTarget* target) {
    Action::start(target);
    performed_ = false;
}

void InstantAction::apply(float fraction) {
    // A spawn keeps applying 1 to a finished child; the effect still happens once a run.
    if (fraction < 1 || performed_) {
        return;
    }
    performed_ = true;
    perform(target());
}

} // namespace engine
