#pragma once

#include "engine/events/EventListener.h"

#include <functional>

namespace engine {

class Event;
class Touch;

// Receives each finger on its own. A began handler returning true claims the touch: its moved,
// ended and cancelled go to the claimers only; a swallowing claimer hides the touch from every
// listener behind it. Handlers left empty do nothing (an empty began claims nothing).
class EventListenerTouchOneByOne : public EventListener {
  public:
    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }
    [[nodiscard]] bool isSwallowTouches() const { return swallowTouches_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

  private:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

    bool swallowTouches_ = false;
};

} // namespace engine
