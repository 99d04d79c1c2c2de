#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

#include <cstdint>

namespace engine {

// Base of every listener. A listener bound to a node keeps that node alive while it is
// registered (so a dispatch never reaches a freed node) and hears nothing while the node is
// not running.
class EventListener : public Ref {
  public:
    enum class Type { TouchOneByOne, Keyboard, Custom };

    [[nodiscard]] Type type() const { return type_; }
    // The node it was registered for, or null (unbound, or no longer registered).
    [[nodiscard]] Node* node() const { return node_.get(); }
    [[nodiscard]] bool isRegistered() const { return registered_; }
    // A disabled listener stays registered and hears nothing.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }

  protected:
    explicit EventListener(Type type) : type_(type) {}

  private:
    friend class EventDispatcher;

    Type type_;
    RefPtr<Node> node_;
    bool registered_ = false;
    bool enabled_ = true;
};

} // namespace engine
