/*
 * Runs the title screen: it lays out the logo, buttons, sound toggle and best-score label once at
 * creation, then refreshes the score and starts the music on each entry. Button handlers lead to
 * the game, the ranking, the help overlay, a web page or sharing. Sharing goes through a storage
 * permission, whose answer may arrive later as an event, and then an optional screen capture
 * before the message is launched. The permission listener lives from onEnter to onExit.
 */
#include "Classes/screens/TitleLayer.h"

#include "Classes/Utils/CommonFunction.h"
#include "Classes/Utils/GameFonts.h"
#include "Classes/Utils/GameViewHelper.h"
#include "Classes/Utils/PrivateUserDefault.h"
#include "Classes/Utils/SoundManager.h"
#include "Classes/platform/NativeBridge.h"
#include "Classes/play/GameScene.h"
#include "Classes/screens/HelpLayer.h"
#include "Classes/screens/MenuItemSpriteFrame.h"
#include "engine/actions/Actions.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/ToggleMenuItem.h"

#include <cstdio>

using namespace engine;

namespace {

constexpr const char* titleAtlas = "title_gameimage.plist";
constexpr const char* titleTexture = "title_gameimage.png";
constexpr const char* permissionEvent = "PermissionsResultExternalStorage";

void playEnterSound() {
    SoundManager::getInstance()->playSound("SE_Enter.mp3", false, 1.0f, 0.0f, 1.0f);
}

// The scale is set here, before the button goes into a menu, so that it is in place when the menu
// aligns its items. The tint is grey because a press shows the same image as the resting state.
MenuItemSpriteFrame* greyButton(const char* frame, int tag, float scale,
                                MenuItemSpriteFrame::Callback callback) {
    MenuItemSpriteFrame* button = MenuItemSpriteFrame::create(frame, frame, std::move(callback));
    if (button) {
        button->setSelectedColor(Color3B::gray());
        button->setTag(tag);
        button->setScale(scale);
    }
    return button;
}

} // namespace

TitleLayer::TitleLayer() {
    // Launch loaded it too; adding again is a no-op unless this screen's destructor removed it.
    (void)SpriteFrameCache::instance().addSpriteFramesWithFile(titleAtlas);
}

// Clears both the frames and the texture they were cut from; the constructor of the next title
// loads them again.
TitleLayer::~TitleLayer() {
    SpriteFrameCache::instance().removeSpriteFramesFromFile(titleAtlas);
    TextureCache::instance().removeTextureForKey(titleTexture);
}

Scene* TitleLayer::scene() {
    // The title is itself a scene, so it needs no wrapping.
    return create();
}

TitleLayer* TitleLayer::create() {
    return createAutoreleased(&TitleLayer::init);
}

bool TitleLayer::init() {
    if (!Scene::init()) {
        return false;
    }
    bestLabelPos = {};
    winSize = Director::instance().windowSize();
    center = {winSize.width * 0.5f, winSize.height * 0.5f};
    isPortrait = GameViewHelper::isOrientationPortrait();
    if (isPortrait) {
        initPortraitLayout();
    } else {
        initLandscapeLayout();
    }
    return true;
}

void TitleLayer::initLandscapeLayout() {}

void TitleLayer::initPortraitLayout() {
    const float width = winSize.width;
    const float height = winSize.height;

    if (Sprite* background = CommonFunction::createSprite("title_back_1.png")) {
        background->setPosition(center);
        addChild(background, kTagBackground, kTagBackground);
    }
    if (Sprite* logo = CommonFunction::createSprite("title_title.png")) {
        const float logoHeight = logo->boundingBox().size.height;
        // On a screen 480 high with a logo 100 high, y is 324 - 75 = 249, so a taller logo sits
        // lower.
        logo->setPosition(width * 0.5f, height * 0.675f - logoHeight * 0.75f);
        addChild(logo, kTagLogo, kTagLogo);
        const float sx = logo->getScaleX();
        const float sy = logo->getScaleY();
        // One pulse takes 1.6 seconds: down to 95% of the width and 90% of the height, then up to
        // a scale of 1 on both axes.
        logo->runAction(RepeatForever::create(Sequence::create(
            {ScaleTo::create(0.8f, sx * 0.95f, sy * 0.9f), ScaleTo::create(0.8f, 1.0f)})));
    }

    // Wide portrait screens get buttons at 90%, and further down a smaller gap above the icons.
    const bool wide = GameViewHelper::isAspectRatioWidePortrait();
    const float buttonScale = wide ? 0.9f : 1.0f;
    MenuItemSpriteFrame* start = greyButton("title_btn_start.png", kTagStartButton, buttonScale,
                                            [this](Ref* sender) { startTouched(sender); });
    MenuItemSpriteFrame* ranking =
        greyButton("title_btn_worldranking.png", kTagRankingButton, buttonScale,
                   [this](Ref* sender) { rankingTouched(sender); });
    MenuItemSpriteFrame* houseAd =
        greyButton("title_btn_tanpel.png", kTagHouseAdButton, buttonScale,
                   [this](Ref* sender) { houseAdTouched(sender); });

    if (Menu* mainMenu = Menu::create(start, ranking)) {
        mainMenu->alignItemsHorizontallyWithPadding(20);
        mainMenu->setPosition(width * 0.5f, height * 0.3f);
        mainMenu->setFirstFocusItem(start);
        addChild(mainMenu, kTagMainMenu, kTagMainMenu);
    }
    if (Menu* appsMenu = Menu::create(houseAd)) {
        appsMenu->alignItemsHorizontallyWithPadding(20);
        appsMenu->setPosition(width * 0.5f, height * 0.15f);
        addChild(appsMenu, kTagAppsMenu, kTagAppsMenu);
    }

    SoundManager* sound = SoundManager::getInstance();
    // The two faces need no pressed or disabled image and no callback, since the toggle that holds
    // them handles the tap.
    MenuItemSpriteFrame* speakerOn =
        MenuItemSpriteFrame::create("title_icon_speaker_on.png", "", "");
    MenuItemSpriteFrame* speakerOff =
        MenuItemSpriteFrame::create("title_icon_speaker_off.png", "", "");
    ToggleMenuItem* toggle = ToggleMenuItem::create([this](Ref* sender) { soundTouched(sender); },
                                                    {speakerOn, speakerOff});
    if (toggle) {
        toggle->setTag(kTagSoundToggle);
        // The speaker shows as on only if effects and music are both enabled; if either is off,
        // the off face is shown.
        const bool on = sound->isSoundEnable() && sound->isBackgroundMusicEnable();
        if (!toggle->subItems().empty()) {
            // Index 0 is the on face and 1 the off face. If only one face was created, the index
            // is capped at 0, and the check above skips a toggle with no faces.
            toggle->setSelectedIndex(on ? 0
                                        : std::min<std::size_t>(1, toggle->subItems().size() - 1));
        }
    }
    MenuItemSpriteFrame* help = MenuItemSpriteFrame::create(
        "title_icon_help.png", "title_icon_help.png", [this](Ref* sender) { helpTouched(sender); });
    if (help) {
        help->setSelectedColor(Color3B::gray());
        help->setTag(kTagHelpIcon);
    }
    MenuItemSpriteFrame* share =
        MenuItemSpriteFrame::create("title_icon_share.png", "title_icon_share.png",
                                    [this](Ref* sender) { twitterTouched(sender); });
    if (share) {
        share->setSelectedColor(Color3B::gray());
        share->setTag(kTagShareIcon);
    }

    // The order here is the order from left to right: sound, share, help. Icons that failed to
    // load are dropped, and the count below follows.
    std::vector<MenuItem*> icons;
    for (MenuItem* item : {static_cast<MenuItem*>(toggle), static_cast<MenuItem*>(share),
                           static_cast<MenuItem*>(help)}) {
        if (item) {
            icons.push_back(item);
        }
    }
    const float count = static_cast<float>(icons.size());
    const float shareWidth = share ? share->boundingBox().size.width : 0;
    const float toggleHeight = toggle ? toggle->boundingBox().size.height : 0;
    // Finds the centre of the row so that its left edge lies 10 from the screen edge, taking all
    // icons to be as wide as the share icon. Three icons 40 wide with gaps of 10 make a row of
    // 140, so the centre is 140 / 2 + 10 = 80.
    const float iconX = ((shareWidth + 10) * count - 10) * 0.5f + 10;
    // The gap above the icons is 60, or 30 on wide screens. With a height of 480 and an icon 40
    // high, y is 480 - 20 - 60 = 400, or 430 when wide.
    const float iconY = wide ? height - toggleHeight * 0.5f - (50 + 10) / 2.0f
                             : height - toggleHeight * 0.5f - (50 + 10);
    Menu* iconMenu = Menu::createWithItems(icons);
    if (iconMenu) {
        iconMenu->alignItemsHorizontallyWithPadding(10);
        iconMenu->setPosition(iconX, iconY);
        addChild(iconMenu, kTagIconMenu, kTagIconMenu);
    }

    bestLabelPos = {width - 10, iconY + 10};
    char text[32];
    // A first text only; onEnter replaces it with the saved score or with nothing.
    std::snprintf(text, sizeof text, "best 0%s", "m");
    if (Label* best = Label::create(text, gameLabelFont, 17)) {
        best->setColor(Color3B::black());
        // Anchored at its right edge, so a longer score grows to the left and keeps its margin of
        // 10.
        best->setAnchorPoint({1, 0.5f});
        best->setPosition(bestLabelPos);
        addChild(best, kTagBestLabel, kTagBestLabel);
    }
}

void TitleLayer::onEnter() {
    Scene::onEnter();
    onSceneEnter(1);

    // Read again on each entry, so a record set since the last one shows up. A score below 1
    // leaves the label empty, and 120 becomes "120m".
    const long long best = PrivateUserDefault::getNormalBestScore(1);
    std::string text;
    if (best >= 1) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%lld%s", best, "m");
        text = buffer;
    }
    // The label is null if the layout did not create one.
    if (Label* label = getBestLabel()) {
        label->setString(text);
    }
    SoundManager::getInstance()->playBackgroundMusic("BGM_Title.mp3", true);

    EventListenerCustom* listener =
        EventListenerCustom::create(permissionEvent, [this](EventCustom* event) {
            // The cast is unchecked, so whoever sends this event must pass a pointer to a Value.
            // An event without data is ignored.
            if (auto* granted = static_cast<Value*>(event->getUserData())) {
                tweetWithPermission(granted->asBool());
            }
        });
    Director::instance().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}

void TitleLayer::onEnterTransitionDidFinish() {
    Scene::onEnterTransitionDidFinish();
}

void TitleLayer::onExit() {
    // The listener captures a bare this, so it has to go when the title leaves the scene. A
    // permission answer that comes afterwards is not handled here.
    Director::instance().eventDispatcher().removeEventListenersForTarget(this, false);
    Scene::onExit();
}

void TitleLayer::onKeyPressed(KeyCode, Event*) {}

void TitleLayer::onKeyReleased(KeyCode, Event*) {}

Label* TitleLayer::getBestLabel() const {
    // Looked up by tag each time instead of kept in a field; the cast gives null for a missing
    // child or one of another type.
    return dynamic_cast<Label*>(getChildByTag(kTagBestLabel));
}

void TitleLayer::startTouched(Ref*) {
    // Only the music stops here, before the button sound begins.
    SoundManager::getInstance()->stopBackgroundMusic();
    playEnterSound();
    reportFlurryWithEvent("T_GAME_START");
    gameStart(GameModeNormal);
}

void TitleLayer::rankingTouched(Ref*) {
    playEnterSound();
    rankingShowLeaderBoard(1);
    reportFlurryWithEvent("T_WORLD_RANKING");
    showInterstitialAdEveryTime();
}

void TitleLayer::houseAdTouched(Ref*) {
    playEnterSound();
    launchWebView("tanpel_appinfo");
    PrivateUserDefault::setLastViewDateMoreApps(static_cast<int>(currentTime()));
    reportFlurryWithEvent("T_HOUSEAD_APPS");
}

void TitleLayer::helpTouched(Ref*) {
    playEnterSound();
    reportFlurryWithEvent("T_HELP");
    // The help overlay reports its own screen number on entry, so its close callback reports 1,
    // the title's number, again. The lambda captures nothing and so does not depend on the title.
    if (HelpLayer* overlay = HelpLayer::create([] { onSceneEnter(1); })) {
        addChild(overlay, kTagHelpOverlay, kTagHelpOverlay);
    }
}

void TitleLayer::soundTouched(Ref* sender) {
    auto* toggle = dynamic_cast<ToggleMenuItem*>(sender);
    if (!toggle) {
        return;
    }
    // The index tells which face is now selected, so 0 means the player has just switched sound
    // on.
    const auto state = static_cast<int>(toggle->getSelectedIndex());
    LOG_DEBUG("main", "%s toggle.selected:%d", "soundTouched", state);
    SoundManager* sound = SoundManager::getInstance();
    if (state == 0) {
        // Effects and music are switched together, which matches the test that picks the face in
        // the portrait layout.
        sound->setSoundEnable(true);
        sound->setBackgroundMusicEnable(true);
        sound->playBackgroundMusic("BGM_Title.mp3", true);
        reportFlurryWithEvent("T_SOUND_ON");
    } else {
        sound->setSoundEnable(false);
        sound->setBackgroundMusicEnable(false);
        sound->stopBackgroundMusic();
        reportFlurryWithEvent("T_SOUND_OFF");
    }
}

void TitleLayer::twitterTouched(Ref*) {
    playEnterSound();
    reportFlurryWithEvent("T_TWITTER");
    // Three outcomes: permission already held goes straight to the capture, a request that was
    // started waits for the event, and one that could not be started shares text alone.
    if (permissionCheckExternalStorage()) {
        tweetWithPermission(true);
        return;
    }
    // True means the host asks the player; the answer comes back as the permission event.
    if (!requestPermissionExternalStorage()) {
        tweetWithPermission(false);
    }
}

void TitleLayer::tweetWithPermission(bool granted) {
    if (!granted) {
        // Without storage access there is no picture to attach, and the empty path selects the
        // message without an image.
        tweet("");
        return;
    }
    showIndicator();
    // The answer comes a frame later, when the title may have left the scene graph: it holds
    // the title for as long as it lives, answered or dropped.
    RefPtr<TitleLayer> self(this);
    captureScreen([self](bool ok, const std::string& path) { self->afterCaptured(ok, path); },
                  "result.png");
}

void TitleLayer::afterCaptured(bool succeeded, const std::string& filePath) {
    // Ends the indicator started before the capture, on success and failure alike, before the
    // message is launched.
    hideIndicator();
    tweet(succeeded ? filePath : std::string());
}

void TitleLayer::tweet(const std::string& imagePath) {
    const long long best = PrivateUserDefault::getNormalBestScore(1);
    char text[128];
    // The buffer has ample room: the seven characters of the heading take 21 bytes in UTF-8, and
    // the longest number takes 20.
    std::snprintf(text, sizeof text, "ベストスコア：%lld%s\n", best, "m");
    if (imagePath.empty()) {
        launchTwitterWithMessage(text);
    } else {
        launchTwitterWithImage(text, imagePath.c_str());
    }
}

void TitleLayer::gameStart(GameMode mode) {
    // The new scene is built before the switch, so if that fails the title stays on screen.
    // Otherwise it fades in over 0.8 seconds.
    if (Scene* game = GameScene::sceneWithGameMode(mode)) {
        Director::instance().replaceScene(FadeTransition::create(0.8f, game));
    }
}
