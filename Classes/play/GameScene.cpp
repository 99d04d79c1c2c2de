/*
 * Runs one game from the help picture to the result scene. initWithGameMode assembles the parts
 * with the pause button disabled and queues gameTapStart, which shows the help; gameStart removes
 * it, schedules update and enables the controls. update turns the player's height into the score
 * until isGameOver is set. gameEnd sets it and, after two seconds, leads to gameClear, which
 * stores the score and opens the result. Children are found by tag instead of being kept in
 * members, so the code checks each lookup for null.
 */
#include "Classes/play/GameScene.h"

#include "Classes/Utils/CommonFunction.h"
#include "Classes/Utils/GameFonts.h"
#include "Classes/Utils/GameViewHelper.h"
#include "Classes/Utils/PrivateUserDefault.h"
#include "Classes/Utils/SoundManager.h"
#include "Classes/platform/NativeBridge.h"
#include "Classes/play/BackScrollLayer.h"
#include "Classes/play/InputLayer.h"
#include "Classes/play/PlayerSprite.h"
#include "Classes/play/StageLayer.h"
#include "Classes/screens/ClearLayer.h"
#include "Classes/screens/MenuItemSpriteFrame.h"
#include "Classes/screens/PauseLayer.h"
#include "Classes/screens/TitleLayer.h"
#include "engine/actions/Actions.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

#include <cinttypes>
#include <cstdio>

using namespace engine;

namespace {

// Units of player height that make one point of score.
constexpr float metre = 30;
constexpr int bestRanks = 3;

void playEnterSound() {
    SoundManager::getInstance()->playSound("SE_Enter.mp3", false, 1.0f, 0.0f, 1.0f);
}

std::string metres(long long value) {
    // A long long takes at most 20 characters with its sign, so the text always fits.
    char text[48];
    std::snprintf(text, sizeof text, "%lld%s", value, "m");
    return text;
}

} // namespace

GameScene* GameScene::sceneWithGameMode(GameMode mode) {
    return createWithGameMode(mode);
}

GameScene* GameScene::createWithGameMode(GameMode mode) {
    return createAutoreleased(&GameScene::initWithGameMode, mode);
}

bool GameScene::initWithGameMode(GameMode mode) {
    if (!Scene::init()) {
        return false;
    }
    gameMode = mode;
    score = 0;
    // With both flags false, update and the scenery stay idle until gameStart.
    isGameStart = false;
    isGameOver = false;

    // A part that cannot be created is left out and the scene still initialises.
    if (StageLayer* stage = StageLayer::create()) {
        addChild(stage, kTagStage, kTagStage);
    }
    if (BackScrollLayer* background = BackScrollLayer::create()) {
        addChild(background, kTagBackScroll, kTagBackScroll);
    }
    if (InputLayer* input = InputLayer::create()) {
        addChild(input, kTagInput, kTagInput);
    }

    const Size window = Director::instance().windowSize();
    // If the frame picture is missing, this zero-sized box still gives the label and the pause
    // button a height to line up with.
    Rect frameBox{window.width - 10, window.height - 5, 0, 0};
    if (Sprite* frame = CommonFunction::createSprite("main_frame_score.png")) {
        frame->setAnchorPoint({1, 1});
        frame->setPosition(window.width - 10, window.height - 5);
        addChild(frame, kTagScoreFrame, kTagScoreFrame);
        frameBox = frame->boundingBox();
    }
    char zero[16];
    std::snprintf(zero, sizeof zero, "0%s", "m");
    if (Label* label = Label::create(zero, gameLabelFont, 20)) {
        label->setColor(Color3B::black());
        // Anchored on the right, the text grows to the left as digits are added.
        label->setAnchorPoint({1, 0.5f});
        label->setPosition(window.width - 20, frameBox.midY());
        addChild(label, kTagScoreLabel, kTagScoreLabel);
    }
    MenuItemSpriteFrame* pauseButton =
        MenuItemSpriteFrame::create("main_frame_pause.png", "main_frame_pause.png",
                                    [this](Ref* sender) { pauseTouched(sender); });
    if (pauseButton) {
        pauseButton->setSelectedColor(Color3B::gray());
        if (Menu* menu = Menu::create(pauseButton)) {
            menu->setPosition(30, frameBox.midY());
            // Disabled until gameStart, so the game cannot be paused from here while the help is
            // showing.
            menu->setEnabled(false);
            // The back key pauses; the arrows stay with the climb.
            menu->setBackItem(pauseButton);
            menu->setFocusable(false);
            addChild(menu, kTagPauseMenu, kTagPauseMenu);
        }
    }

    // Queued as an action, so the help is built when the scene's actions run and not in the middle
    // of init.
    runAction(Sequence::create({CallFunction::create([this] { gameTapStart(); })}));
    return true;
}

void GameScene::onEnter() {
    Scene::onEnter();
    // The host is told that scene 0 is showing; pauseGame reports 4.
    onSceneEnter(0);
    SoundManager::getInstance()->playBackgroundMusic("BGM_InGame.mp3", true);
}

void GameScene::onExit() {
    Scene::onExit();
}

void GameScene::gameTapStart() {
    const Size window = Director::instance().windowSize();
    const Vec2 centre{window.width * 0.5f, window.height * 0.5f};
    const float pictureScale = GameViewHelper::isAspectRatioWidePortrait() ? 0.9f : 1.0f;

    if (ColorLayer* dim = ColorLayer::create({0, 0, 0, 128}, window.width, window.height)) {
        addChild(dim, kTagDimLayer, kTagDimLayer);
    }
    float promptBaseY = centre.y;
    if (Sprite* help = CommonFunction::createSprite("help_help.png")) {
        help->setPosition(centre);
        help->setScale(pictureScale);
        addChild(help, kTagHelpPicture, kTagHelpPicture);
        // Read after scaling and placing, so the prompt rests on the picture's visible top edge.
        // Without the picture it starts at the window's centre.
        promptBaseY = help->boundingBox().maxY();
    }
    if (Sprite* prompt = CommonFunction::createSprite("main_start.png")) {
        prompt->setAnchorPoint({0.5f, 0});
        prompt->setScale(pictureScale);
        prompt->setPosition(centre.x, promptBaseY);
        addChild(prompt, kTagStartPrompt, kTagStartPrompt);
        // One blink lasts three seconds: half a second in, one shown, half a second out, one
        // hidden.
        prompt->runAction(
            RepeatForever::create(Sequence::create({FadeIn::create(0.5f), Delay::create(1.0f),
                                                    FadeOut::create(0.5f), Delay::create(1.0f)})));
    }
}

void GameScene::gameStart() {
    for (int tag : {kTagStartPrompt, kTagHelpPicture, kTagDimLayer}) {
        if (getChildByTag(tag)) {
            removeChildByTag(tag, true);
        }
    }
    // The key is what titleTouched later uses to unschedule the update.
    schedule(&GameScene::update, 1.0f / 60.0f, "update");
    setControlsEnabled(true);
    isGameStart = true;
}

// Touch input and the pause button are switched together, so that neither reacts while the game is
// paused or finished.
void GameScene::setControlsEnabled(bool enabled) {
    if (InputLayer* input = getInputLayer()) {
        input->setTouchEnabled(enabled);
    }
    if (Menu* menu = getPauseMenu()) {
        menu->setEnabled(enabled);
    }
}

void GameScene::update(float dt) {
    if (isGameOver || !isGameStart) {
        return;
    }
    Scene::update(dt);
    PlayerSprite* player = getPlayerSprite();
    if (player && player->isJumpStarting()) {
        // Height counts only once the player reports that jumping has started. The fraction is
        // dropped: a y of 3015 is 100.5 metres and scores 100.
        const auto height = static_cast<long long>(player->getPositionY() / metre);
        updateScore(height);
    }
}

// The score is the greatest height reached, so falling from 120 to 90 leaves it at 120. The label
// is rewritten only when the value rises.
void GameScene::updateScore(long long value) {
    if (value <= score) {
        return;
    }
    score = value;
    if (Label* label = getScoreLabel()) {
        label->setString(metres(score));
    }
}

// The tag check keeps a second call from stacking another overlay. The flag is only handed on to
// the overlay. Director and music stop last, and restartTouched resumes both.
void GameScene::pauseGame(bool flag) {
    onSceneEnter(4);
    if (!getChildByTag(kTagPauseOverlay)) {
        if (PauseLayer* overlay = PauseLayer::create(this, flag)) {
            addChild(overlay, kTagPauseOverlay, kTagPauseOverlay);
        }
    }
    setControlsEnabled(false);
    Director::instance().pause();
    SoundManager::getInstance()->pauseBackgroundMusic();
}

void GameScene::pauseTouched(Ref*) {
    pauseGame(false);
}

// Undoes the halt made by pauseGame: director, music and controls. The overlay is not removed
// here.
void GameScene::restartTouched() {
    playEnterSound();
    Director::instance().resume();
    SoundManager::getInstance()->resumeBackgroundMusic();
    setControlsEnabled(true);
}

// Stopping the actions also cancels a gameClear still waiting from gameEnd, which would otherwise
// replace the scene a second time. The director must be resumed, because after a pause the fade
// could not advance.
void GameScene::titleTouched() {
    playEnterSound();
    stopAllActions();
    unschedule("update");
    isGameOver = true;
    Director::instance().resume();
    if (Scene* title = TitleLayer::scene()) {
        Director::instance().replaceScene(FadeTransition::create(0.8f, title));
    }
}

// The pause state is left as it is, so the player returns to the same overlay.
void GameScene::moreAppsTouched() {
    playEnterSound();
    launchWebView("appinfo");
    reportFlurryWithEvent("P_HOUSEAD_APPS");
}

// Only the first call counts; later ones return before a second gameClear could be queued. Touch
// input stays on during the two seconds and is switched off in gameClear.
void GameScene::gameEnd(bool) {
    if (isGameOver) {
        return;
    }
    isGameOver = true;
    if (Menu* menu = getPauseMenu()) {
        menu->setEnabled(false);
    }
    SoundManager::getInstance()->stopBackgroundMusic();
    runAction(
        Sequence::create({Delay::create(2.0f), CallFunction::create([this] { gameClear(); })}));
}

void GameScene::gameClear() {
    SoundManager::getInstance()->stopAllSound();
    // Set here as well, so the state also holds if this is reached without gameEnd.
    isGameOver = true;
    setControlsEnabled(false);
    rankingReportScore(score, 1);

    // Inserts the score into the descending list of bests. With 500, 300 and 100 stored, a score
    // of 400 passes rank 1, takes rank 2, moves 300 to rank 3 and drops 100. A tie does not
    // displace its equal: 500 would become the new second.
    for (int rank = 1; rank <= bestRanks; ++rank) {
        const long long best = getBestPoint(gameMode, rank);
        if (score <= best) {
            continue;
        }
        setBestPoint(gameMode, rank, score);
        long long carry = best;
        for (int lower = rank + 1; lower <= bestRanks; ++lower) {
            // The old value has to be read before its rank is overwritten; carry then takes it one
            // rank down.
            const long long displaced = getBestPoint(gameMode, lower);
            setBestPoint(gameMode, lower, carry);
            carry = displaced;
        }
        (void)UserDefault::instance().flush(); // a failure is logged; the values stay in memory
        // Without this the loop would go on and enter the same score again at the lower ranks.
        break;
    }
    if (Scene* result = ClearLayer::sceneWithResult(gameMode, score)) {
        Director::instance().replaceScene(FadeTransition::create(0.3f, result));
    }
}

// A mode outside the enum reads as 0, and setBestPoint ignores it.
long long GameScene::getBestPoint(GameMode mode, int rank) {
    switch (mode) {
    case GameModeNormal:
        return PrivateUserDefault::getNormalBestScore(rank);
    case GameModePremium:
        return PrivateUserDefault::getPremiumBestScore(rank);
    }
    return 0;
}

void GameScene::setBestPoint(GameMode mode, int rank, long long value) {
    switch (mode) {
    case GameModeNormal:
        PrivateUserDefault::setNormalBestScore(rank, value);
        break;
    case GameModePremium:
        PrivateUserDefault::setPremiumBestScore(rank, value);
        break;
    }
}

// As in the getters below, the dynamic cast also yields null if a child of another type holds the
// tag.
BackScrollLayer* GameScene::getBackScrollLayer() const {
    return dynamic_cast<BackScrollLayer*>(getChildByTag(kTagBackScroll));
}

StageLayer* GameScene::getStageLayer() const {
    return dynamic_cast<StageLayer*>(getChildByTag(kTagStage));
}

InputLayer* GameScene::getInputLayer() const {
    return dynamic_cast<InputLayer*>(getChildByTag(kTagInput));
}

Label* GameScene::getScoreLabel() const {
    return dynamic_cast<Label*>(getChildByTag(kTagScoreLabel));
}

Menu* GameScene::getPauseMenu() const {
    return dynamic_cast<Menu*>(getChildByTag(kTagPauseMenu));
}

// The player belongs to the stage, so without a stage there is no player and update leaves the
// score alone.
PlayerSprite* GameScene::getPlayerSprite() const {
    StageLayer* stage = getStageLayer();
    return stage ? stage->getPlayerSprite() : nullptr;
}
