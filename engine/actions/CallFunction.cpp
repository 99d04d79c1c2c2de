#include "engine/actions/CallFunction.h"

namespace engine {

CallFunction* CallFunction::create(std::function<void()> function) {
    return create(std::function<void(Node*)>([function = std::move(function)](Node*) {
        if (function) {
            function();
        }
    }));
}

CallFunction* CallFunction::create(std::function<void(Node*)> function) {
    auto* action = new CallFunction(std::move(function));
    action->autorelease();
    return action;
}

void CallFunction::perform(Node* target) {
    if (function_) {
        function_(target);
    }
}

} // namespace engine
