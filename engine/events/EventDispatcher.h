#pragma once

#include "engine/base/RefPtr.h"
#include "engine/events/EventUserData.h"
#include "engine/events/KeyCode.h"
#include "engine/events/Touch.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class EventCustom;
class EventListener;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class EventTarget;

// Delivers touches, keys and custom events to registered listeners. Handlers may add and
// remove listeners and remove nodes while a dispatch runs: each dispatch walks a retained
// snapshot and skips listeners that were removed meanwhile.
//
// The dispatcher retains each registered listener, and a listener its node; a node that only
// its listeners keep alive is let go by purgeOrphanedListeners() (the director calls it after
// the frame's pool drain), so forgetting to remove a listener does not keep a dead node.
class EventDispatcher {
  public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    ~EventDispatcher();

    // Touches reach node-bound listeners front-most node first (the reverse of draw order over
    // the tree given to dispatchTouch); listeners of one node in the order they were added.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, EventTarget* node);
    // An unbound listener (custom or keyboard; touch listeners need a node).
    void addEventListener(EventListener* listener);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);
    void removeEventListener(EventListener* listener);
    // Every listener bound to node (and to its whole subtree when recursive).
    void removeEventListenersForTarget(EventTarget* node, bool recursive = false);
    void removeAllEventListeners();

    // Synchronous, in registration order; traced as {"ev":"event"} with the boolean user data
    // (see EventUserData), else null.
    void dispatchCustomEvent(const std::string& eventName, EventUserData userData = {});
    // One phase of one finger. Moves, ends and cancels of a finger nobody claimed are dropped.
    void dispatchTouch(const EventTarget* root, TouchPhase phase, int id, Vec2 location);
    void dispatchKey(KeyCode key, bool pressed);
    // The nodes whose touch listeners would hear a touch that begins now, front-most first
    // (the order dispatchTouch asks them in), each with whether its listener swallows.
    struct TouchTarget {
        EventTarget* node = nullptr;
        bool swallows = false;
    };
    [[nodiscard]] std::vector<TouchTarget> touchTargets(const EventTarget* root) const;
    // Drops every claim (a scene change or a fade took the touches away).
    void forgetTouches();

    void purgeOrphanedListeners();
    [[nodiscard]] std::size_t listenerCount() const { return listeners_.size(); }
    [[nodiscard]] std::size_t listenerCountForTarget(const EventTarget* node) const;
    [[nodiscard]] std::size_t activeTouchCount() const { return touches_.size(); }

  private:
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<RefPtr<EventListenerTouchOneByOne>> claimers;
    };

    void add(EventListener* listener, EventTarget* node);
    // deferNodeRelease: the node may be inside its own handler, so let the pool release it.
    void unregister(EventListener* listener, bool deferNodeRelease);
    [[nodiscard]] std::vector<RefPtr<EventListenerTouchOneByOne>>
    touchListenersInOrder(const EventTarget* root) const;
    void beginTouch(const EventTarget* root, int id, Vec2 location);
    void continueTouch(TouchPhase phase, int id, Vec2 location);

    std::vector<RefPtr<EventListener>> listeners_;
    std::map<int, ActiveTouch> touches_;
    int dispatchDepth_ = 0;
};

} // namespace engine
