/*
 * Builds a full-screen overlay from two layers, a menu holding one screen-sized button and a page
 * image above it, and takes it down again after a short fade. Creation stores the caller's close
 * callback, and a tap leads to closeHelp, which fades the page and button, then runs the callback,
 * then removes the overlay.
 */
#include "Classes/screens/HelpLayer.h"

#include "Classes/Utils/CommonFunction.h"
#include "Classes/Utils/GameViewHelper.h"
#include "Classes/Utils/VisibleRect.h"
#include "Classes/platform/NativeBridge.h"
#include "Classes/screens/MenuItemSpriteFrame.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

using namespace engine;

HelpLayer* HelpLayer::create(std::function<void()> callback) {
    return createAutoreleased(&HelpLayer::initWithCallback, std::move(callback));
}

bool HelpLayer::initWithCallback(std::function<void()> callback) {
    if (!init()) {
        return false;
    }
    closeCallback = std::move(callback);
    return true;
}

bool HelpLayer::init() {
    if (!ModalLayer::init()) {
        return false;
    }
    setContentSize(Director::instance().windowSize());
    const Vec2 scale = GameViewHelper::getBGScaleRate();
    const Vec2 centre = VisibleRect::center();

    if (MenuItemSpriteFrame* backdrop = MenuItemSpriteFrame::create(
            "help_back.png", "help_back.png", [this](Ref* sender) { closeHelp(sender); })) {
        // The backdrop is stretched on each axis separately to cover the screen, while the page
        // below takes the smaller factor to keep its proportions: rates of 1.2 and 1.0 scale the
        // page by 1.0.
        backdrop->setScale(scale.x, scale.y);
        if (Menu* menu = Menu::create(backdrop)) {
            menu->setPosition(centre);
            menu->setBackItem(backdrop);
            addChild(menu, kTagCloseMenu, kTagCloseMenu);
        }
    }
    if (Sprite* page = CommonFunction::createSprite("help_help.png")) {
        page->setScale(std::min(scale.x, scale.y));
        page->setPosition(centre);
        addChild(page, kTagHelpPage, kTagHelpPage);
    }
    return true;
}

void HelpLayer::onEnter() {
    ModalLayer::onEnter();
    onSceneEnter(3);
}

void HelpLayer::onExit() {
    ModalLayer::onExit();
}

void HelpLayer::closeHelp(Ref* sender) {
    // The 0.3 second wait outlasts the 0.2 second fades. The callback runs before the removal,
    // since removing the overlay can destroy it and closeCallback with it.
    runAction(
        Sequence::create({Delay::create(0.3f), CallFunction::create([this] {
                              if (closeCallback) {
                                  closeCallback();
                              }
                          }),
                          CallFunction::create([this] { removeFromParentAndCleanup(true); })}));
    // Disabling the button stops a second tap from queueing another callback and removal.
    if (auto* item = dynamic_cast<MenuItem*>(sender)) {
        item->setEnabled(false);
        item->runAction(FadeOut::create(0.2f));
    }
    if (Node* page = getChildByTag(kTagHelpPage)) {
        page->runAction(FadeOut::create(0.2f));
    }
}
