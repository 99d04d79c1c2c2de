/*
 * Pairs an event name with a callback, both fixed at construction. The dispatcher compares the
 * name and then calls invoke, which does no name check itself.
 */
#pragma once

#include "engine/events/EventListener.h"

#include <functional>
#include <string>

namespace engine {

class EventCustom;

// Hears the custom events of one name.
class EventListenerCustom : public EventListener {
  public:
    static EventListenerCustom* create(const std::string& eventName,
                                       std::function<void(EventCustom*)> callback);

    [[nodiscard]] const std::string& eventName() const { return eventName_; }
    void invoke(EventCustom* event) const;

  private:
    // Private, so instances come from create, which hands them to the autorelease pool.
    EventListenerCustom(std::string eventName, std::function<void(EventCustom*)> callback)
        : EventListener(Type::Custom), eventName_(std::move(eventName)),
          callback_(std::move(callback)) {}

    std::string eventName_;
    std::function<void(EventCustom*)> callback_;
};

} // namespace engine
