#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

#include <cstdint>

namespace engine {

class EventTarget;

// Base of every listener. A listener bound to a node keeps that node alive while it is
// registered (so a dispatch never reaches a freed node) and hears nothing while the node is
// not running.
class EventListener : public Ref {
  public:
    enum class Type { TouchOneByOne, Keyboard, Custom };

    [[nodiscard]] Type type() const { return type_; }
    // The node it was registered for, or null (unbound, or no longer registered).
    [[nodiscard]] EventTarget* node() const { return node_; }
    [[nodiscard]] bool isRegistered() const { return registered_; }
    // A disabled listener stays registered and hears nothing.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }

  protected:
    explicit EventListener(Type type) : type_(type) {}

  private:
    friend class EventDispatcher;

    Type type_;
    EventTarget* node_ = nullptr;
    // The node's reference, held while the listener is registered.
    RefPtr<Ref> nodeReference_;
    bool registered_ = false;
    bool enabled_ = true;
};

} // namespace engine
