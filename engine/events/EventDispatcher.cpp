/*
 * Keeps one list of retained listeners and routes custom events, keys and touches to them. Each
 * dispatch first copies the matching listeners, then checks each with canHear just before calling
 * it, so handlers can change the list freely. A touch that begins is offered front to back, and
 * its claimers are stored under the finger's id for the later phases. dispatchDepth_ counts
 * running dispatches, nested ones included; removeAllEventListeners and purgeOrphanedListeners
 * read it to decide whether a node may be released at once.
 */
#include "engine/events/EventDispatcher.h"

#include "engine/base/ClassName.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/EventTarget.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace engine {

namespace {

// Asked right before each call rather than when the snapshot is taken, since an earlier handler
// may have removed or disabled this listener or stopped its node. An unbound listener has no node
// to wait for.
bool canHear(const EventListener& listener) {
    if (!listener.isRegistered() || !listener.isEnabled()) {
        return false;
    }
    const EventTarget* node = listener.node();
    return node == nullptr || node->isRunning();
}

} // namespace

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener,
                                                             EventTarget* node) {
    // Passing null on to add would register an unbound listener, which hears events regardless of
    // any node.
    if (!node) {
        LOG_ERROR("engine", "EventDispatcher: scene-graph listener without a node");
        return;
    }
    add(listener, node);
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // Touch order comes from the node's place in the draw order, so an unbound touch listener
    // could not be ranked. A null listener falls through to add, which logs it.
    if (listener && listener->type() == EventListener::Type::TouchOneByOne) {
        LOG_ERROR("engine", "EventDispatcher: a touch listener needs a node");
        return;
    }
    add(listener, nullptr);
}

// The returned pointer is borrowed: the listener list holds the reference, so a caller that keeps
// the pointer beyond the registration must retain it.
EventListenerCustom*
EventDispatcher::addCustomEventListener(const std::string& eventName,
                                        std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    add(listener, nullptr);
    return listener;
}

void EventDispatcher::add(EventListener* listener, EventTarget* node) {
    if (!listener) {
        LOG_ERROR("engine", "EventDispatcher: null listener");
        return;
    }
    // The flag lives on the listener, so it can have one registration at a time. Adding it again,
    // even for another node, leaves the first binding as it was.
    if (listener->registered_) {
        LOG_WARN("engine", "EventDispatcher: listener added twice (node %s)",
                 node ? className(typeid(*node)).c_str() : "none");
        return;
    }
    listener->registered_ = true;
    listener->node_ = node;
    listener->nodeReference_ = node ? &node->reference() : nullptr;
    listeners_.emplace_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener && listener->registered_) {
        unregister(listener, true);
    }
}

void EventDispatcher::unregister(EventListener* listener, bool deferNodeRelease) {
    // Erasing the list entry may drop the last reference to the listener, so this one keeps it
    // alive until the function returns.
    RefPtr<EventListener> keep(listener);
    listener->registered_ = false;
    if (Ref* node = listener->nodeReference_.get(); node && deferNodeRelease) {
        // The extra retain is given back when the autorelease pool drains, so the node outlives
        // the reset below even if the listener held its last reference.
        node->retain();
        node->autorelease();
    }
    listener->node_ = nullptr;
    listener->nodeReference_.reset();
    std::erase_if(listeners_, [listener](const RefPtr<EventListener>& entry) {
        return entry.get() == listener;
    });
}

void EventDispatcher::removeEventListenersForTarget(EventTarget* node, bool recursive) {
    if (!node) {
        return;
    }
    std::vector<const EventTarget*> targets{node};
    if (recursive) {
        // appendInDrawOrder adds the node itself along with its subtree, so the list starts empty
        // to avoid holding it twice.
        targets.clear();
        node->appendInDrawOrder(targets);
    }
    // Collected first because unregister erases from listeners_, which would invalidate a loop
    // running over it.
    std::vector<RefPtr<EventListener>> doomed;
    for (const auto& listener : listeners_) {
        if (std::find(targets.begin(), targets.end(), listener->node()) != targets.end()) {
            doomed.push_back(listener);
        }
    }
    for (const auto& listener : doomed) {
        unregister(listener.get(), true);
    }
}

void EventDispatcher::removeAllEventListeners() {
    // A copy, since each unregister shrinks listeners_.
    const std::vector<RefPtr<EventListener>> doomed = listeners_;
    for (const auto& listener : doomed) {
        unregister(listener.get(), dispatchDepth_ > 0);
    }
    // Claims hold their own references to listeners, so they are dropped as well; no cancelled
    // handler is called.
    touches_.clear();
}

// Passing null counts the listeners that have no node.
std::size_t EventDispatcher::listenerCountForTarget(const EventTarget* node) const {
    return static_cast<std::size_t>(
        std::count_if(listeners_.begin(), listeners_.end(),
                      [node](const RefPtr<EventListener>& l) { return l->node() == node; }));
}

void EventDispatcher::purgeOrphanedListeners() {
    // During a dispatch, keepNode and other temporary references raise the counts, and a node may
    // be inside its own handler.
    if (dispatchDepth_ > 0) {
        return;
    }
    std::unordered_map<const EventTarget*, int> listenersPerNode;
    for (const auto& listener : listeners_) {
        if (listener->node()) {
            ++listenersPerNode[listener->node()];
        }
    }
    std::vector<RefPtr<EventListener>> orphans;
    for (const auto& listener : listeners_) {
        EventTarget* node = listener->node();
        // Each registered listener holds one reference to its node, so equal numbers mean nobody
        // else holds it. With two listeners, a count of 2 marks an orphan, while a parent's
        // reference makes it 3 and the node stays.
        if (node && node->reference().referenceCount() == listenersPerNode[node]) {
            // Unregistering here would lower the node's count while listenersPerNode kept the old
            // number, so the node's second listener would no longer match.
            orphans.push_back(listener);
        }
    }
    // Releasing the node here (not through the pool) is safe: no handler is running.
    for (const auto& listener : orphans) {
        unregister(listener.get(), false);
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, EventUserData userData) {
    // Traced before the search, so an event that nobody hears still leaves a line.
    Trace::event(eventName, userData.tracedBool);
    std::vector<RefPtr<EventListenerCustom>> hearers;
    for (const auto& listener : listeners_) {
        if (listener->type() == EventListener::Type::Custom) {
            auto* custom = static_cast<EventListenerCustom*>(listener.get());
            if (custom->eventName() == eventName) {
                hearers.emplace_back(custom);
            }
        }
    }
    EventCustom event(eventName, userData.pointer);
    ++dispatchDepth_;
    for (const auto& listener : hearers) {
        if (canHear(*listener)) {
            // The handler may unregister its own listener, which clears nodeReference_; this copy
            // keeps the node alive until the call returns.
            const RefPtr<Ref> keepNode = listener->nodeReference_;
            listener->invoke(&event);
        }
    }
    --dispatchDepth_;
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    std::vector<RefPtr<EventListenerKeyboard>> hearers;
    for (const auto& listener : listeners_) {
        if (listener->type() == EventListener::Type::Keyboard) {
            hearers.emplace_back(static_cast<EventListenerKeyboard*>(listener.get()));
        }
    }
    Event event(Event::Type::Keyboard);
    ++dispatchDepth_;
    // Every keyboard listener that can hear gets the key, in registration order; a handler cannot
    // stop it from reaching the next one.
    for (const auto& listener : hearers) {
        if (!canHear(*listener)) {
            continue;
        }
        const RefPtr<Ref> keepNode = listener->nodeReference_;
        // A copy: the handler may replace itself on the listener.
        const auto handler = pressed ? listener->onKeyPressed : listener->onKeyReleased;
        if (handler) {
            handler(key, &event);
        }
    }
    --dispatchDepth_;
}

std::vector<RefPtr<EventListenerTouchOneByOne>>
EventDispatcher::touchListenersInOrder(const EventTarget* root) const {
    // Where each touch listener's node draws; nodes outside the tree (removed, or in a scene not
    // shown) keep `outside` and hear nothing.
    constexpr std::size_t outside = std::numeric_limits<std::size_t>::max();
    // Keyed by node, so several listeners on one node share an entry and the tree is walked once
    // for all of them.
    std::unordered_map<const EventTarget*, std::size_t> drawIndex;
    for (const auto& listener : listeners_) {
        if (listener->type() == EventListener::Type::TouchOneByOne) {
            drawIndex.emplace(listener->node(), outside);
        }
    }
    // With no touch listeners there is nothing to place, so the walk over the tree is skipped.
    if (root && !drawIndex.empty()) {
        std::vector<const EventTarget*> inDrawOrder;
        root->appendInDrawOrder(inDrawOrder);
        for (std::size_t i = 0; i < inDrawOrder.size(); ++i) {
            if (auto found = drawIndex.find(inDrawOrder[i]); found != drawIndex.end()) {
                found->second = i;
            }
        }
    }
    struct Ranked {
        std::size_t drawIndex;
        std::size_t registration;
        EventListenerTouchOneByOne* listener;
    };
    std::vector<Ranked> ranked;
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
        EventListener* listener = listeners_[i].get();
        if (listener->type() != EventListener::Type::TouchOneByOne) {
            continue;
        }
        const std::size_t index = drawIndex.at(listener->node());
        if (index != outside) {
            ranked.push_back({index, i, static_cast<EventListenerTouchOneByOne*>(listener)});
        }
    }
    // A higher draw index is nearer the front and goes first. The registration index settles ties
    // because std::sort does not keep equal elements in order. If A is on the node drawn at 0, and
    // B then C are on the one at 3, the result is B, C, A.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.drawIndex != b.drawIndex ? a.drawIndex > b.drawIndex
                                          : a.registration < b.registration;
    });
    std::vector<RefPtr<EventListenerTouchOneByOne>> ordered;
    ordered.reserve(ranked.size());
    for (const Ranked& entry : ranked) {
        ordered.emplace_back(entry.listener);
    }
    return ordered;
}

std::vector<EventDispatcher::TouchTarget>
EventDispatcher::touchTargets(const EventTarget* root) const {
    std::vector<TouchTarget> targets;
    // The list does not stop at a swallowing listener; those behind it are included and the flag
    // tells the caller where a claim would end the search.
    for (const auto& listener : touchListenersInOrder(root)) {
        // A listener with no began handler claims nothing, so it hides nothing either.
        if (canHear(*listener) && listener->onTouchBegan) {
            targets.push_back({listener->node(), listener->isSwallowTouches()});
        }
    }
    return targets;
}

void EventDispatcher::dispatchTouch(const EventTarget* root, TouchPhase phase, int id,
                                    Vec2 location) {
    ++dispatchDepth_;
    if (phase == TouchPhase::Began) {
        beginTouch(root, id, location);
    } else {
        continueTouch(phase, id, location);
    }
    --dispatchDepth_;
}

void EventDispatcher::beginTouch(const EventTarget* root, int id, Vec2 location) {
    if (touches_.contains(id)) {
        // The finger went down again without an up: close the old touch for its claimers.
        LOG_WARN("engine", "EventDispatcher: touch %d began twice; cancelling the first", id);
        // Uses the last known location, as the new one belongs to the next touch. The call also
        // erases the old entry before the new touch is offered.
        continueTouch(TouchPhase::Cancelled, id, touches_[id].touch->getLocation());
    }
    ActiveTouch active{Touch::create(id, location), {}};
    Event event(Event::Type::Touch);
    for (const auto& listener : touchListenersInOrder(root)) {
        if (!canHear(*listener) || !listener->onTouchBegan) {
            continue;
        }
        const RefPtr<Ref> keepNode = listener->nodeReference_;
        const auto began = listener->onTouchBegan;
        if (began(active.touch.get(), &event)) {
            // Recorded before the swallow check, so a swallowing listener still gets the later
            // phases, as do claimers in front of it.
            active.claimers.push_back(listener);
            if (listener->isSwallowTouches()) {
                break;
            }
        }
    }
    // An unclaimed touch is not stored, which is how continueTouch comes to ignore its later
    // phases.
    if (!active.claimers.empty()) {
        touches_[id] = std::move(active);
    }
}

void EventDispatcher::continueTouch(TouchPhase phase, int id, Vec2 location) {
    auto found = touches_.find(id);
    if (found == touches_.end()) {
        return;
    }
    // Handlers may clear or change touches_, so the loop works on a copy. The copy refers to the
    // same Touch object, so the move below also updates the stored entry.
    ActiveTouch active = found->second;
    if (phase != TouchPhase::Moved) {
        // Erased before the handlers run, so they already see the finger as gone and may begin a
        // new touch with the same id.
        touches_.erase(found);
    }
    active.touch->moveTo(location);
    Event event(Event::Type::Touch);
    for (const auto& listener : active.claimers) {
        // A claimer that cannot hear now misses this phase but keeps its claim, and hears later
        // phases if it can by then.
        if (!canHear(*listener)) {
            continue;
        }
        const auto handler = phase == TouchPhase::Moved   ? listener->onTouchMoved
                             : phase == TouchPhase::Ended ? listener->onTouchEnded
                                                          : listener->onTouchCancelled;
        if (handler) {
            const RefPtr<Ref> keepNode = listener->nodeReference_;
            handler(active.touch.get(), &event);
        }
    }
}

// The claimers are not told. Later moves and ends of these fingers find no entry and are dropped.
void EventDispatcher::forgetTouches() {
    touches_.clear();
}

} // namespace engine
