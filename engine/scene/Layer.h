#pragma once

#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Node.h"

namespace engine {

class Event;
class Touch;

enum class TouchMode {
    // Each finger on its own, through an EventListenerTouchOneByOne.
    OneByOne,
};

// A full-window node that can take touches. Positioned by its lower-left corner (anchor
// (0, 0)) with the window's size as content size.
//
// Touch: while touch is enabled and the layer is running it has a one-at-a-time listener
// bound to itself whose handlers call the virtual onTouch... operations. The listener is
// registered on enter and removed on exit; subclasses that manage their own listener
// override setTouchEnabled / registerTouchListener and use the protected state below.
class Layer : public Node {
  public:
    static Layer* create();
    bool init() override;

    virtual void setTouchEnabled(bool enabled);
    [[nodiscard]] bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchMode(TouchMode mode) { touchMode_ = mode; }
    [[nodiscard]] TouchMode getTouchMode() const { return touchMode_; }
    // Read when the listener is made; on for every new layer.
    void setSwallowsTouches(bool swallow) { swallowsTouches_ = swallow; }
    [[nodiscard]] bool isSwallowsTouches() const { return swallowsTouches_; }

    // The default began claims nothing; the others do nothing.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    void onEnter() override;
    void onExit() override;

  protected:
    // Makes and registers the listener unless one is held.
    virtual void registerTouchListener();
    // Removes and forgets the held listener, if any.
    void unregisterTouchListener();

    bool touchEnabled_ = false;
    // The registered listener; the layer retains it (the dispatcher also does while it is
    // registered).
    RefPtr<EventListenerTouchOneByOne> touchListener_;

  private:
    TouchMode touchMode_ = TouchMode::OneByOne;
    bool swallowsTouches_ = true;
};

} // namespace engine
