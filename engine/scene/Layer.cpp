/*
 * Ties a touch listener to the time a layer spends running with touch enabled. Entering the scene
 * or enabling touch registers it, leaving or disabling removes it, and the held pointer makes
 * repeated calls harmless. The listener forwards to the virtual touch methods, so a subclass
 * handles touches by overriding those.
 */
#include "engine/scene/Layer.h"

#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace engine {

Layer* Layer::create() {
    return createAutoreleased(&Layer::init);
}

bool Layer::init() {
    setAnchorPoint({0, 0});
    // Read once, at creation: the layer does not follow later window changes, and without a view
    // it gets a zero size.
    setContentSize(Director::instance().windowSize());
    return true;
}

void Layer::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) {
        return;
    }
    touchEnabled_ = enabled;
    if (!enabled) {
        // A layer that is not running only records the flag; onEnter registers the listener later.
        unregisterTouchListener();
    } else if (isRunning()) {
        registerTouchListener();
    }
}

bool Layer::onTouchBegan(Touch*, Event*) {
    return false;
}
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}

void Layer::onEnter() {
    Node::onEnter();
    if (touchEnabled_) {
        registerTouchListener();
    }
}

void Layer::onExit() {
    unregisterTouchListener();
    Node::onExit();
}

void Layer::registerTouchListener() {
    if (touchListener_) {
        return;
    }
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallowsTouches_);
    // The listener keeps this layer alive while it is registered, so `this` stays valid.
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) {
        onTouchCancelled(touch, event);
    };
    Director::instance().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
    touchListener_ = listener;
}

void Layer::unregisterTouchListener() {
    if (!touchListener_) {
        return;
    }
    Director::instance().eventDispatcher().removeEventListener(touchListener_.get());
    // Must be cleared, or the next registerTouchListener would return early and leave the layer
    // deaf after re-entering.
    touchListener_.reset();
}

} // namespace engine
