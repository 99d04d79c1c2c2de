/*
 * Turns touch-downs into player jumps and remembers the last side chosen. onTouchBegan() and
 * onTouchEnded() both ask isInGame(), which finds the scene through the parent and starts the game
 * if it has not begun. A touch-down that passes goes to setTouchStatus(), which stores the side
 * and calls the player's jumpAction(). The stored side outlives the touch, because PlayerSprite
 * reads it later for its automatic jumps in super mode.
 */
#include "Classes/play/InputLayer.h"

#include "Classes/play/GameScene.h"
#include "Classes/play/PlayerSprite.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/scene/Director.h"

using namespace engine;

InputLayer* InputLayer::create() {
    return createAutoreleased(&InputLayer::init);
}

bool InputLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    setTouchMode(TouchMode::OneByOne);
    setTouchEnabled(true);
    touchStatus = TouchStatusNone;
    return true;
}

void InputLayer::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) {
        return;
    }
    touchEnabled_ = enabled;
    if (enabled) {
        registerTouchListener();
    } else {
        unregisterTouchListener();
    }
}

void InputLayer::registerTouchListener() {
    // A second listener would deliver each touch twice and ask for two jumps.
    if (touchListener_) {
        return;
    }
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(isSwallowsTouches());
    // Only began and ended: moving a finger steers nothing.
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    Director::instance().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
    touchListener_ = listener;
}

bool InputLayer::isInGame() {
    auto* scene = dynamic_cast<GameScene*>(getParent());
    if (!scene) {
        return false;
    }
    // The touch that starts the game returns false, so it does not also make the player jump.
    if (!scene->getIsGameStart()) {
        scene->gameStart();
        return false;
    }
    return !scene->getIsGameOver();
}

void InputLayer::setTouchStatus(Vec2 position, bool recompute) {
    // A release passes false and leaves touchStatus as it was.
    if (!recompute) {
        return;
    }
    // The exact middle counts as left: in a window 320 wide, x = 160 steers left and 161 right.
    const float half = Director::instance().windowSize().width / 2;
    touchStatus = position.x <= half ? TouchStatusLeft : TouchStatusRight;
    auto* scene = dynamic_cast<GameScene*>(getParent());
    if (PlayerSprite* player = scene ? scene->getPlayerSprite() : nullptr) {
        player->jumpAction(touchStatus);
    }
}

bool InputLayer::onTouchBegan(Touch* touch, Event*) {
    const Vec2 location = touch->getLocation();
    if (isInGame()) {
        setTouchStatus(location, true);
    }
    return true;
}

void InputLayer::onTouchEnded(Touch* touch, Event*) {
    const Vec2 location = touch->getLocation();
    if (isInGame()) {
        setTouchStatus(location, false);
    }
}
