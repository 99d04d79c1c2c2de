#pragma once

#include <vector>

namespace engine {

class Ref;

// What a listener can be bound to: a node, as the dispatcher sees it. A bound listener keeps
// it alive, hears nothing while it is not running, and touches reach it in draw order.
class EventTarget {
  public:
    [[nodiscard]] virtual bool isRunning() const = 0;
    // The reference count a bound listener holds: the target's own.
    [[nodiscard]] virtual Ref& reference() = 0;
    // Appends the target and everything under it in the order they draw: the children behind
    // it, itself, then the rest.
    virtual void appendInDrawOrder(std::vector<const EventTarget*>& order) const = 0;

  protected:
    ~EventTarget() = default;
};

} // namespace engine
