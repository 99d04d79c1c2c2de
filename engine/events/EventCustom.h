#pragma once

#include "engine/events/Event.h"

#include <string>

namespace engine {

// A named event with an optional user-data pointer; the data belongs to the sender and is
// valid only during the dispatch.
class EventCustom : public Event {
  public:
    EventCustom(std::string name, void* userData)
        : Event(Type::Custom), name_(std::move(name)), userData_(userData) {}

    [[nodiscard]] const std::string& getEventName() const { return name_; }
    [[nodiscard]] void* getUserData() const { return userData_; }

  private:
    std::string name_;
    void* userData_;
};

} // namespace engine
