#pragma once

#include "engine/actions/ActionTarget.h"
#include "engine/actions/InstantAction.h"

#include <concepts>
#include <functional>
#include <utility>

namespace engine {

// Calls a function once. A value to pass along is captured by the function itself. The function
// may remove the target, stop this action or run others: the step survives it.
class CallFunction : public InstantAction {
  public:
    // What a function that takes the target is handed. It converts to a pointer to the target's
    // own class, so the function names that class (Node*, Sprite*); null if the target is not one.
    class Target {
      public:
        explicit Target(ActionTarget* target) : target_(target) {}
        template <class T>
        requires std::derived_from<T, ActionTarget>
        operator T*() const { // NOLINT: converting to the caller's class is the point
            return dynamic_cast<T*>(target_);
        }

      private:
        ActionTarget* target_;
    };

    static CallFunction* create(std::function<void()> function);
    // Receives the target node: [](Node* target) { ... }.
    static CallFunction* create(std::function<void(Target)> function);

  protected:
    void perform(ActionTarget* target) override;

  private:
    explicit CallFunction(std::function<void(Target)> function) : function_(std::move(function)) {}
    std::function<void(Target)> function_;
};

} // namespace engine
