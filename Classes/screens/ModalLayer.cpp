/*
 * Registers a touch listener on entry and removes it on exit, so entering again does not stack
 * listeners.
 */
#include "Classes/screens/ModalLayer.h"

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"

using namespace engine;

bool ModalLayer::init() {
    return Layer::init();
}

void ModalLayer::onEnter() {
    Layer::onEnter();
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener) {
        return;
    }
    listener->setSwallowTouches(true);
    // Returning true claims the touch, and swallowing applies to claimed touches, so both settings
    // are needed to block what lies beneath.
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    Director::instance().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}

void ModalLayer::onExit() {
    Director::instance().eventDispatcher().removeEventListenersForTarget(this, false);
    Layer::onExit();
}

void ModalLayer::menuCloseCallBack(Ref*) {
    removeFromParentAndCleanup(true);
}
