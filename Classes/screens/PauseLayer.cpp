/*
 * Lays a half-transparent shade and two button menus over the game and passes each choice to a
 * delegate. The constructor loads the button images before the init method asks for them.
 * Returning to the game or the title stops all sound, reports the new screen, tells the delegate
 * and then removes the overlay, while the apps button leaves it open.
 */
#include "Classes/screens/PauseLayer.h"

#include "Classes/Utils/SoundManager.h"
#include "Classes/Utils/VisibleRect.h"
#include "Classes/platform/NativeBridge.h"
#include "Classes/play/PauseDelegate.h"
#include "Classes/screens/MenuItemSpriteFrame.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"

using namespace engine;

namespace {
constexpr const char* pauseAtlas = "loading/main_gameimage_loading.plist";
}

PauseLayer::PauseLayer() {
    // A failed load is logged by the cache; the buttons then show nothing.
    (void)SpriteFrameCache::instance().addSpriteFramesWithFile(pauseAtlas);
}

PauseLayer* PauseLayer::create(PauseDelegate* delegate, bool flag) {
    return createAutoreleased(&PauseLayer::initWithDelegate, delegate, flag);
}

// The flag is accepted but has no effect.
bool PauseLayer::initWithDelegate(PauseDelegate* delegate, bool) {
    if (!ModalLayer::init()) {
        return false;
    }
    pauseDelegate = delegate;
    const Size window = Director::instance().windowSize();

    // Black at alpha 128 of 255, so the game stays visible at about half brightness.
    if (ColorLayer* shade = ColorLayer::create({0, 0, 0, 128})) {
        addChild(shade, kTagShade, kTagShade);
    }
    // Binds a handler to a button. The member pointer is captured by value because the button
    // outlives this call.
    auto makeButton = [this](const char* frame, int tag, void (PauseLayer::*action)(Ref*)) {
        MenuItemSpriteFrame* button = MenuItemSpriteFrame::create(
            frame, frame, [this, action](Ref* sender) { (this->*action)(sender); });
        if (button) {
            button->setSelectedColor(Color3B::gray());
            button->setTag(tag);
        }
        return button;
    };
    MenuItemSpriteFrame* backToGame =
        makeButton("main_btn_backgame.png", kTagBackToGame, &PauseLayer::restartTouched);
    MenuItemSpriteFrame* backToTitle =
        makeButton("main_btn_backtitle.png", kTagBackToTitle, &PauseLayer::titleTouched);
    MenuItemSpriteFrame* moreApps =
        makeButton("main_btn_tanpel.png", kTagMoreApps, &PauseLayer::moreAppsTouched);

    // Buttons that could not be created are left out, so the menu receives no null items.
    std::vector<MenuItem*> upperItems;
    for (MenuItem* item :
         {static_cast<MenuItem*>(backToGame), static_cast<MenuItem*>(backToTitle)}) {
        if (item) {
            upperItems.push_back(item);
        }
    }
    Vec2 upperPosition{VisibleRect::center().x, window.height * 0.3f};
    if (Menu* upper = Menu::createWithItems(upperItems)) {
        upper->alignItemsHorizontallyWithPadding(15);
        upper->setPosition(upperPosition);
        // Back from the pause is back into the game.
        upper->setBackItem(backToGame);
        addChild(upper, kTagUpperMenu, kTagUpperMenu);
    }
    if (moreApps) {
        if (Menu* lower = Menu::create(moreApps)) {
            // Hangs the lower menu under the upper one by the button's height plus 10: an upper y
            // of 144 and a height of 40 give 94.
            lower->setPosition(upperPosition.x,
                               upperPosition.y - moreApps->boundingBox().size.height - 10);
            addChild(lower, kTagLowerMenu, kTagLowerMenu);
        }
    }
    return true;
}

void PauseLayer::restartTouched(Ref* sender) {
    // Sound stops before the delegate runs, so anything it starts is not cut off.
    SoundManager::getInstance()->stopAllSound();
    onSceneEnter(0);
    if (pauseDelegate) {
        pauseDelegate->restartTouched();
    }
    menuCloseCallBack(sender);
}

void PauseLayer::titleTouched(Ref* sender) {
    SoundManager::getInstance()->stopAllSound();
    if (auto* item = dynamic_cast<MenuItem*>(sender)) {
        // Blocks a repeated tap from asking for the title twice.
        item->setEnabled(false);
    }
    onSceneEnter(1);
    if (pauseDelegate) {
        pauseDelegate->titleTouched();
    }
    showInterstitialAdEveryTime();
    // Closing comes last because it can destroy this overlay.
    menuCloseCallBack(sender);
}

void PauseLayer::moreAppsTouched(Ref*) {
    if (pauseDelegate) {
        pauseDelegate->moreAppsTouched();
    }
}
