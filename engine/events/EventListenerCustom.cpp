/*
 * Creates autoreleased custom-event listeners and forwards events to their callbacks; an empty
 * callback is skipped, because calling an empty std::function would throw.
 */
#include "engine/events/EventListenerCustom.h"

#include "engine/events/EventCustom.h"

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    auto* listener = new EventListenerCustom(eventName, std::move(callback));
    listener->autorelease();
    return listener;
}

void EventListenerCustom::invoke(EventCustom* event) const {
    if (callback_) {
        callback_(event);
    }
}

} // namespace engine
