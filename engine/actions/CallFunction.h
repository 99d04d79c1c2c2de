#pragma once

#include "engine/actions/InstantAction.h"

#include <functional>
#include <utility>

namespace engine {

// Calls a function once. A value to pass along is captured by the function itself. The function
// may remove the target, stop this action or run others: the step survives it.
class CallFunction : public InstantAction {
  public:
    static CallFunction* create(std::function<void()> function);
    // Receives the target node.
    static CallFunction* create(std::function<void(Node*)> function);

  protected:
    void perform(Node* target) override;

  private:
    explicit CallFunction(std::function<void(Node*)> function) : function_(std::move(function)) {}
    std::function<void(Node*)> function_;
};

} // namespace engine
