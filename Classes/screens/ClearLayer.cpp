/*
 * Shows the result of one game and leads on to the title, a new game or a post of the score.
 * createWithResult() stores the mode and score and builds the whole layout once; what depends on
 * the screen being shown waits for onEnter(), which decides on the record badge and starts
 * listening for the permission result. Music, play count and advertisement follow when the
 * transition has finished. The buttons call the *Touched() methods, and two of these replace the
 * scene. The share button and the permission event both end in tweet().
 */
#include "Classes/screens/ClearLayer.h"

#include "Classes/Utils/CommonFunction.h"
#include "Classes/Utils/GameFonts.h"
#include "Classes/Utils/GameViewHelper.h"
#include "Classes/Utils/PrivateUserDefault.h"
#include "Classes/Utils/SoundManager.h"
#include "Classes/Utils/VisibleRect.h"
#include "Classes/platform/NativeBridge.h"
#include "Classes/play/GameScene.h"
#include "Classes/screens/MenuItemSpriteFrame.h"
#include "Classes/screens/TitleLayer.h"
#include "engine/base/Value.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <climits>
#include <cstdio>

using namespace engine;

namespace {

// Loaded by the constructor and released by the destructor, the frames and the texture each in a
// step of its own.
constexpr const char* resultAtlas = "ending_gameimage_new.plist";
constexpr const char* resultTexture = "ending_gameimage_new.png";
constexpr const char* permissionEvent = "PermissionsResultExternalStorage";

void playEnterSound() {
    SoundManager::getInstance()->playSound("SE_Enter.mp3", false, 1.0f, 0.0f, 1.0f);
}

// The longest value has 19 digits and a sign, so 32 bytes are enough.
std::string decimal(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

// May return null. Callers measure the result with boxSize(), which turns null into a zero size,
// so the rest of the layout still works out.
Label* blackLabel(const std::string& text, float size, Vec2 anchor, TextAlignment horizontal) {
    Label* label =
        Label::create(text, gameLabelFont, size, Size{}, horizontal, VerticalTextAlignment::Bottom);
    if (label) {
        label->setColor(Color3B::black());
        label->setAnchorPoint(anchor);
    }
    return label;
}

Size boxSize(const Node* node) {
    return node ? node->boundingBox().size : Size{};
}

} // namespace

// Runs before initWithResult(), so the atlas is in the frame cache when the layout is built.
ClearLayer::ClearLayer() {
    (void)SpriteFrameCache::instance().addSpriteFramesWithFile(resultAtlas);
}

ClearLayer::~ClearLayer() {
    SpriteFrameCache::instance().removeSpriteFramesFromFile(resultAtlas);
    TextureCache::instance().removeTextureForKey(resultTexture);
}

Scene* ClearLayer::sceneWithResult(GameMode mode, long long score) {
    Scene* scene = Scene::create();
    // If the layer cannot be made, the caller still gets a scene, only without content.
    if (ClearLayer* layer = createWithResult(mode, score)) {
        scene->addChild(layer, 1, 1);
    }
    return scene;
}

ClearLayer* ClearLayer::createWithResult(GameMode mode, long long score) {
    return createAutoreleased(&ClearLayer::initWithResult, mode, score);
}

bool ClearLayer::initWithResult(GameMode mode, long long score) {
    if (!Node::init()) {
        return false;
    }
    // These fields must be set before initPortraitLayout(), which reads the window size and centre
    // for its positions and the mode and score for its labels.
    gameMode = mode;
    scorePoint = score;
    winSize = Director::instance().windowSize();
    center = {winSize.width * 0.5f, winSize.height * 0.5f};
    initPortraitLayout();
    return true;
}

void ClearLayer::initPortraitLayout() {
    buttonScale = 1.0f;
    if (GameViewHelper::isAspectRatioWidePortrait()) {
        buttonScale = 0.9f;
    }
    // Checked last, so 0.75 wins where both conditions hold.
    if (GameViewHelper::isIphone4s()) {
        buttonScale = 0.75f;
    }

    if (Sprite* background = CommonFunction::createSprite("new/ending_back.png")) {
        const Vec2 rate = GameViewHelper::getBGScaleRate();
        background->setScale(rate.x, rate.y);
        background->setPosition(center);
        addChild(background, kTagBackground, kTagBackground);
    }

    // One frame serves both states; the pressed one is only tinted gray. The anchor at the bottom
    // edge makes the buttons stand on the menu's line, so their top is buttonMenuY plus their
    // height, which the panel placement below relies on.
    auto makeButton = [this](const char* frame, void (ClearLayer::*action)(Ref*)) {
        MenuItemSpriteFrame* button = MenuItemSpriteFrame::create(
            frame, frame, [this, action](Ref* sender) { (this->*action)(sender); });
        if (button) {
            button->setSelectedColor(Color3B::gray());
            button->setAnchorPoint({0.5f, 0});
            button->setScale(buttonScale);
        }
        return button;
    };
    MenuItemSpriteFrame* title = makeButton("new/ending_btn_title.png", &ClearLayer::titleTouched);
    MenuItemSpriteFrame* retry = makeButton("new/ending_btn_retry.png", &ClearLayer::retryTouched);
    MenuItemSpriteFrame* share =
        makeButton("new/ending_btn_share.png", &ClearLayer::twitterTouched);
    // Measured after makeButton() has scaled the button; 0 if it is missing.
    const float buttonHeight = boxSize(retry).height;
    if (Menu* menu = Menu::create(title, retry, share)) {
        menu->setPosition(center.x, buttonMenuY);
        menu->alignItemsHorizontallyWithPadding(20);
        menu->setFirstFocusItem(retry);
        menu->setBackItem(title);
        addChild(menu, kTagButtonMenu, kTagButtonMenu);
    }

    // Stands in when the panel picture is missing: an empty box at the lowest place the panel
    // could take, so the labels still get a sensible height.
    Rect panelBox{center.x, buttonMenuY + buttonHeight + 15, 0, 0};
    if (Sprite* panel = CommonFunction::createSprite("new/ending_detailback.png")) {
        const float panelHeight = panel->boundingBox().size.height;
        // Puts the panel's top edge 110 below the window's: with a window of 960 and a panel of
        // 300 the centre is at 700 and the panel spans 550 to 850.
        panel->setPosition(center.x, winSize.height - 110 - panelHeight * 0.5f);
        if (panel->boundingBox().minY() < buttonMenuY + buttonHeight) {
            // Short windows: stand the panel 15 above the buttons instead.
            panel->setPosition(center.x, buttonMenuY + buttonHeight + 15 + panelHeight * 0.5f);
        }
        addChild(panel, kTagDetailPanel, kTagDetailPanel);
        // Read after the final position is set, because both score blocks stand on this box's
        // lower edge.
        panelBox = panel->boundingBox();
    }
    setScoreLabel(panelBox.minY());
    setBestScoreLabel(panelBox.minY());

    if (Sprite* badge = CommonFunction::createSprite("new/ending_newrecord.png")) {
        const float badgeHeight = badge->boundingBox().size.height;
        badge->setPosition(panelBox.size.width * 0.7f, panelBox.maxY() - badgeHeight * 0.3f);
        badge->setScale(0.9f);
        addChild(badge, kTagNewRecord, kTagNewRecord);
        // Stays hidden until onEnter() has compared the score with the best.
        badge->setVisible(false);
    }
}

// Lays three labels out around the number: it sits at the origin, the unit to its right at half
// its height, the heading centred above both. A number of 90 × 40 and a unit 20 wide put the unit
// at (90, 20) and the heading at (55, 40). Each label must be measured before the next is placed.
void ClearLayer::setScoreLabel(float y) {
    scoreLabel = blackLabel(decimal(scorePoint), 35, {0, 0.15f}, TextAlignment::Right);
    const Size number = boxSize(scoreLabel);
    if (scoreLabel) {
        scoreLabel->setPosition(0, 0);
    }
    scorePtLabel = blackLabel("m", 30, {0, 0.7f}, TextAlignment::Left);
    const Size unit = boxSize(scorePtLabel);
    if (scorePtLabel) {
        scorePtLabel->setPosition(number.width, number.height / 2);
    }
    scoreTitleLabel = blackLabel("今回の結果", 20, {0.5f, 0.7f}, TextAlignment::Center);
    const Size heading = boxSize(scoreTitleLabel);
    if (scoreTitleLabel) {
        scoreTitleLabel->setPosition((number.width + unit.width) / 2, number.height);
    }

    const float width = number.width + unit.width;
    const float height = std::max(number.height + heading.height, unit.height);
    // A fully transparent layer serves as the group's container, so the three labels are
    // positioned as one.
    ColorLayer* block = ColorLayer::create({0, 0, 0, 0}, width, height);
    if (!block) {
        return;
    }
    // Centres number and unit together; the heading's width plays no part, so a wide heading
    // reaches out evenly on both sides.
    block->setPosition(VisibleRect::center().x - width * 0.5f, y);
    for (auto [label, tag] :
         {std::pair{scoreTitleLabel, 8}, {scoreLabel, 10}, {scorePtLabel, 11}}) {
        if (label) {
            block->addChild(label, tag, tag);
        }
    }
    addChild(block, kTagScoreBlock, kTagScoreBlock);
}

// Same arrangement as setScoreLabel(), in smaller type and set against the right side of the
// window.
void ClearLayer::setBestScoreLabel(float y) {
    const long long best = GameScene::getBestPoint(gameMode, 1);
    bestLabel = blackLabel(decimal(best), 18, {0, 0.075f}, TextAlignment::Right);
    const Size number = boxSize(bestLabel);
    if (bestLabel) {
        bestLabel->setPosition(0, 0);
    }
    bestPtLabel = blackLabel("m", 14, {0, 0.65f}, TextAlignment::Left);
    const Size unit = boxSize(bestPtLabel);
    if (bestPtLabel) {
        bestPtLabel->setPosition(number.width, number.height / 2);
    }
    bestTitleLabel = blackLabel("BEST", 14, {0.5f, 0.4f}, TextAlignment::Center);
    const Size heading = boxSize(bestTitleLabel);
    if (bestTitleLabel) {
        bestTitleLabel->setPosition((number.width + unit.width) / 2, number.height);
    }

    // Here the heading counts toward the width. With a number of 10, a unit of 12 and a heading of
    // 36 the block is 36 wide, and in a window of 640 it starts at 640 - 36 - 20 = 584.
    const float width = std::max(number.width + unit.width, heading.width);
    const float height = std::max(number.height + heading.height, unit.height);
    ColorLayer* block = ColorLayer::create({0, 0, 0, 0}, width, height);
    if (!block) {
        return;
    }
    block->setPosition(winSize.width - width - 20, y);
    for (auto [label, tag] : {std::pair{bestTitleLabel, 12}, {bestLabel, 14}, {bestPtLabel, 15}}) {
        if (label) {
            block->addChild(label, tag, tag);
        }
    }
    addChild(block, kTagBestBlock, kTagBestBlock);
}

void ClearLayer::onEnter() {
    Node::onEnter();
    onSceneEnter(2);
    if (Node* badge = getChildByTag(kTagNewRecord)) {
        const long long best = GameScene::getBestPoint(gameMode, 1);
        // A tie earns the badge, so the test also holds when the stored best already includes this
        // score. A score of 0 does not, even if the best is 0 too.
        badge->setVisible(scorePoint >= 1 && scorePoint >= best);
        if (badge->isVisible()) {
            particleEnding();
        }
    }
    // Added on each entry and removed in onExit(); without that pairing a second entry would post
    // twice for one event. The event's user data must be a Value or null, as it is cast unchecked,
    // and null is ignored.
    EventListenerCustom* listener =
        EventListenerCustom::create(permissionEvent, [this](EventCustom* event) {
            if (auto* granted = static_cast<Value*>(event->getUserData())) {
                tweetWithPermission(granted->asBool());
            }
        });
    Director::instance().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}

// Waiting for the end of the transition keeps the music and the advertisement out of the fade.
// Each call also counts as one game played, through showInterstitialAd().
void ClearLayer::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    SoundManager::getInstance()->playBackgroundMusic("BGM_Result.mp3", true);
    showInterstitialAd();
}

void ClearLayer::onExit() {
    // The callback captures this layer, so it must not outlast it on the dispatcher.
    Director::instance().eventDispatcher().removeEventListenersForTarget(this, false);
    Node::onExit();
}

void ClearLayer::particleEnding() {
    ParticleSystem* particles = ParticleSystem::create("ending_particle.plist");
    if (!particles) {
        return;
    }
    // The source lies 150 above the visible top, so the particles enter from outside the picture.
    particles->setPosition(VisibleRect::top() + Vec2{0, 150});
    addChild(particles, kTagParticle, kTagParticle);
}

void ClearLayer::titleTouched(Ref* sender) {
    if (auto* item = dynamic_cast<MenuItem*>(sender)) {
        // The scene stays up during the 0.8 s fade, and a second tap would otherwise begin another
        // change to the title.
        item->setEnabled(false);
    }
    SoundManager::getInstance()->stopBackgroundMusic();
    playEnterSound();
    reportFlurryWithEvent("E_TITLE_BUTTON");
    showInterstitialAdEveryTime();
    if (Scene* title = TitleLayer::scene()) {
        Director::instance().replaceScene(FadeTransition::create(0.8f, title));
    }
}

void ClearLayer::retryTouched(Ref*) {
    SoundManager::getInstance()->stopBackgroundMusic();
    playEnterSound();
    reportFlurryWithEvent("E_RETRY_BUTTON");
    if (Scene* game = GameScene::sceneWithGameMode(GameModeNormal)) {
        Director::instance().replaceScene(FadeTransition::create(0.8f, game));
    }
}

void ClearLayer::twitterTouched(Ref*) {
    playEnterSound();
    reportFlurryWithEvent("E_TWITTER");
    // Posts the text alone at once, without waiting for a permission; the picture is used only
    // when the permission event reports true.
    tweetWithPermission(false);
}

// An empty path stands for "no picture", so a granted permission with an empty filePath also posts
// only the text.
void ClearLayer::tweetWithPermission(bool granted) {
    tweet(granted ? filePath : std::string());
}

void ClearLayer::tweet(const std::string& imagePath) {
    // In UTF-8 the fixed text takes 23 bytes and the number at most 20, well within the buffer.
    char text[128];
    std::snprintf(text, sizeof text, "今回のスコア：%lld%s\n", scorePoint, "m");
    if (imagePath.empty()) {
        launchTwitterWithMessage(text);
    } else {
        launchTwitterWithImage(text, imagePath.c_str());
    }
}

void ClearLayer::showInterstitialAd() {
    // The count saturates: at the largest int it stays there rather than wrapping negative.
    const int played = PrivateUserDefault::getPlayCount();
    const int count = played == INT_MAX ? played : played + 1;
    // Stored before it is reported, so the next game goes on from it; the report and the
    // advertisement get the same number. A stored count of 4 gives 5 in all three places.
    PrivateUserDefault::setPlayCount(count);
    reportFlurryWithGameCount(count);
    showInterstitialAdWithCount(count);
}
