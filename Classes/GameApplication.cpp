/*
 * Launch sets up the view, design resolution, search paths, audio and sprite atlases before the
 * title scene runs; the two later callbacks stop and restart the game as the application leaves
 * and regains the foreground. Both callbacks ask whether the running scene is a game in progress:
 * going out, such a game is paused as well, and coming back, it keeps the director and the sound
 * paused. Sound is paused and resumed through SoundManager, so a resume respects the player's
 * switches.
 */
#include "Classes/GameApplication.h"

#include "Classes/Utils/SoundManager.h"
#include "Classes/platform/NativeBridge.h"
#include "Classes/play/GameScene.h"
#include "Classes/screens/TitleLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

constexpr const char* searchPaths[] = {"particle", "images", "data",
                                       "fonts",    "sounds", "images/patterns"};
constexpr const char* preloadedMusic[] = {"BGM_InGame.mp3", "BGM_Result.mp3", "BGM_Title.mp3"};
constexpr const char* preloadedEffects[] = {"SE_Enter.mp3", "SE_Biribiri.mp3", "SE_SpecialJump.mp3",
                                            "SE_Jump.mp3", "SE_Coin.mp3"};
constexpr const char* sharedAtlases[] = {"main_gameimage1.plist", "main_gameimage2.plist",
                                         "title_gameimage.plist", "help_gameimage.plist"};

// A game is under way when the play scene runs, has started and has not ended.
GameScene* gameUnderWay() {
    // The cast gives null for another kind of scene and for no scene at all, and the null check
    // comes first, so the two state calls are made on a play scene only.
    auto* scene = dynamic_cast<GameScene*>(Director::instance().runningScene());
    return scene && scene->getIsGameStart() && !scene->getIsGameOver() ? scene : nullptr;
}

} // namespace

GameApplication* GameApplication::createFromNativeStartup() {
    LOG_DEBUG("main", "native start-up: creating the application");
    return new GameApplication();
}

bool GameApplication::applicationDidFinishLaunching() {
    Director& director = Director::instance();
    // A view that is already set is kept; a second one is not created over it.
    if (!director.hasView()) {
        director.setView(View::create("Game"));
    }
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);

    View* view = director.view();
    const Size frame = view->frameSize();
    const bool portrait = frame.width < frame.height;
    const Size design = portrait ? Size{320, 480} : Size{480, 320};
    view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::FixedWidth);
    // Both orientations come out at 2: 960 / 480 in portrait and 640 / 320 in landscape.
    director.setContentScaleFactor((portrait ? 960.0f : 640.0f) / design.height);

    // The audio and atlas names loaded below carry no directory, so the search paths have to be
    // set before them.
    FileUtils::instance().setSearchPaths({std::begin(searchPaths), std::end(searchPaths)});

    // Read after the design resolution is set, because the window size is in design units; the
    // host is told this size.
    const Size window = director.windowSize();
    LOG_INFO("main", "windowSize %f x %f", window.width, window.height);
    setWindowSize(window.width, window.height);

    AudioEngine& audio = AudioEngine::instance();
    for (const char* music : preloadedMusic) {
        audio.preloadBackgroundMusic(music);
    }
    for (const char* effect : preloadedEffects) {
        audio.preloadEffect(effect);
    }
    for (const char* atlas : sharedAtlases) {
        // A missing or damaged atlas is logged by name; its frames then show as missing.
        (void)SpriteFrameCache::instance().addSpriteFramesWithFile(atlas);
    }
    director.runWithScene(TitleLayer::scene());
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    if (GameScene* scene = gameUnderWay()) {
        scene->pauseGame(false);
    }
    Director& director = Director::instance();
    director.pause();
    director.stopAnimation();
    SoundManager::getInstance()->pauseAll();
}

void GameApplication::applicationWillEnterForeground() {
    Director& director = Director::instance();
    // A frozen game stays paused behind its overlay until the player continues.
    if (!gameUnderWay()) {
        director.resume();
        SoundManager::getInstance()->resumeAll();
    }
    // The animation was stopped whatever scene ran, so it restarts in both cases, even while a
    // frozen game keeps the director paused.
    director.startAnimation();
}
