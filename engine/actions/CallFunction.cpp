/*
 * Stores one kind of function, taking a Target, and calls it from perform; a function without
 * parameters is wrapped to fit.
 */
#include "engine/actions/CallFunction.h"

namespace engine {

CallFunction* CallFunction::create(std::function<void()> function) {
    return create(std::function<void(Target)>([function = std::move(function)](Target) {
        // The wrapper itself is never empty, so the test in perform cannot catch an empty function
        // inside it.
        if (function) {
            function();
        }
    }));
}

CallFunction* CallFunction::create(std::function<void(Target)> function) {
    auto* action = new CallFunction(std::move(function));
    action->autorelease();
    return action;
}

void CallFunction::perform(ActionTarget* target) {
    if (function_) {
        function_(Target(target));
    }
}

} // namespace engine
