/*
 * Launches the application on several device frames, then checks the sizes, the preloaded sounds
 * and the first scene. A second group sends a running screen to the background and back. Title,
 * result, unstarted and ending games must resume by themselves, while a game under way must stay
 * paused behind one overlay. The checks read the director's state, the recorded audio calls and
 * the trace, so records are cleared where only later calls should count.
 */
#include "Classes/GameApplication.h"
#include "Classes/play/GameScene.h"
#include "Classes/screens/ClearLayer.h"
#include "Classes/screens/PauseLayer.h"
#include "Classes/screens/TitleLayer.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "tests/game/GameFixture.h"

#include <cmath>

using namespace engine;

namespace gametest {
namespace {

class LaunchTest : public GameFixture {
  protected:
    // The frame size has to be set before the application launches, because the design size and
    // window are worked out from it. The reset lets one test launch several times.
    void launch(Size device) {
        Director::instance().resetForTests();
        View::setDefaultFrameSize(device);
        clearTrace();
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(app.applicationDidFinishLaunching());
    }
    // The default frame size is static and outlives the test, so it is put back for the tests that
    // follow.
    void TearDown() override {
        View::setDefaultFrameSize({1080, 1920});
        GameFixture::TearDown();
    }
    GameApplication app;
};

TEST_F(LaunchTest, DesignSizeAndWindowFollowTheDeviceFrame) {
    struct Case {
        Size device;
        Size design;
        Size window;
    };
    // A frame taller than wide gets the design 320 x 480, others 480 x 320, the square one
    // included. The window keeps the design width and takes its height from the device's
    // proportions: 1080 x 1920 gives 320 * 1920 / 1080 = 568.9, expected as 569, and 1920 x 1080
    // gives 480 * 1080 / 1920 = 270.
    const Case cases[] = {
        {{1080, 1920}, {320, 480}, {320, 569}}, {{768, 1024}, {320, 480}, {320, 427}},
        {{640, 960}, {320, 480}, {320, 480}},   {{1080, 2520}, {320, 480}, {320, 747}},
        {{1000, 1000}, {480, 320}, {480, 480}}, {{1920, 1080}, {480, 320}, {480, 270}},
    };
    for (const Case& c : cases) {
        launch(c.device);
        const Director& director = Director::instance();
        ASSERT_TRUE(director.hasView());
        EXPECT_EQ(director.view()->name(), "Game");
        const Size design = director.view()->designResolutionSize();
        const Size win = director.windowSize();
        EXPECT_EQ(design, c.design)
            << c.device.width << "x" << c.device.height << ": expected design " << c.design.width
            << "x" << c.design.height << ", got " << design.width << "x" << design.height;
        EXPECT_EQ(win, c.window) << c.device.width << "x" << c.device.height << ": expected window "
                                 << c.window.width << "x" << c.window.height << ", got "
                                 << win.width << "x" << win.height;
        EXPECT_FLOAT_EQ(director.contentScaleFactor(), 2.0f);
        EXPECT_FALSE(director.isDisplayStats());
        EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 60);

        // The host hears the window in design units, as two floats.
        char expected[64];
        // %g drops trailing zeros, so the first case expects "320,569".
        std::snprintf(expected, sizeof expected, "%g,%g", c.window.width, c.window.height);
        const std::vector<std::string> args = hostArgs("setWindowSize");
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(args[0], expected);
    }
}

TEST_F(LaunchTest, PreloadsSoundsInOrderAndRunsTheTitle) {
    launch({1080, 1920});
    const std::vector<std::string> expected = {
        "preloadMusic BGM_InGame.mp3",   "preloadMusic BGM_Result.mp3",
        "preloadMusic BGM_Title.mp3",    "preloadEffect SE_Enter.mp3",
        "preloadEffect SE_Biribiri.mp3", "preloadEffect SE_SpecialJump.mp3",
        "preloadEffect SE_Jump.mp3",     "preloadEffect SE_Coin.mp3",
    };
    std::vector<std::string> preloads;
    for (const std::string& call : audio->calls) {
        // rfind with position 0 can match only at the start, which makes this a prefix test. Other
        // audio calls made during the launch are left out.
        if (call.rfind("preload", 0) == 0) {
            preloads.push_back(call);
        }
    }
    EXPECT_EQ(preloads, expected);
    // The trace shows the same order under one op name.
    const std::vector<std::string> traced = traceLines("\"op\":\"preload\"");
    // Three music files and five effects. It is an ASSERT because the lines below index elements 0
    // and 7.
    ASSERT_EQ(traced.size(), 8u);
    EXPECT_NE(traced[0].find("BGM_InGame.mp3"), std::string::npos);
    EXPECT_NE(traced[7].find("SE_Coin.mp3"), std::string::npos);

    EXPECT_NE(dynamic_cast<TitleLayer*>(Director::instance().runningScene()), nullptr);
    EXPECT_EQ(traceLines("\"ev\":\"scene\",\"name\":\"TitleLayer\"").size(), 1u);
    EXPECT_TRUE(traceLines("\"ev\":\"replace\"").empty()) << "the first scene has no transition";
}

// Background and foreground in each state the application can be in.
class LifecycleTest : public GameFixture {
  protected:
    // The first tap starts the game without a jump, so the flag chooses between a scene waiting
    // for that tap and a game under way.
    GameScene* startPlay(bool started) {
        GameScene* scene = GameScene::sceneWithGameMode(GameModeNormal);
        runScene(scene);
        frames();
        if (started) {
            tap({100, 100});
        }
        return scene;
    }
    // Counts the matching children instead of looking one up by tag, so that a duplicate overlay
    // would be noticed.
    static int overlays(const Node* scene) {
        int count = 0;
        for (const Node* child : scene->children()) {
            count += child->getTag() == GameScene::kTagPauseOverlay ? 1 : 0;
        }
        return count;
    }
    GameApplication app;
};

TEST_F(LifecycleTest, TitleAndResultArePausedAndResumedUntouched) {
    for (int screen = 0; screen < 2; ++screen) {
        // The second screen must not inherit state from the first, so the director is reset and
        // the device set again before the scene is built.
        Director::instance().resetForTests();
        useDevice({1080, 1920});
        Scene* scene =
            screen == 0 ? TitleLayer::scene() : ClearLayer::sceneWithResult(GameModeNormal, 3);
        runScene(scene);
        frames(2);
        // Taken before the trip to the background, so an overlay added to either screen would show
        // as a changed count.
        const std::size_t children = scene->children().size();
        audio->calls.clear();

        app.applicationDidEnterBackground();
        EXPECT_TRUE(Director::instance().isPaused());
        EXPECT_FALSE(Director::instance().isAnimating());
        EXPECT_EQ(scene->children().size(), children);
        EXPECT_EQ(audio->calls, (std::vector<std::string>{"pauseMusic", "pauseEffects"}));

        audio->calls.clear();
        app.applicationWillEnterForeground();
        EXPECT_FALSE(Director::instance().isPaused());
        EXPECT_TRUE(Director::instance().isAnimating());
        // The order is part of the check: music is paused first and resumed last.
        EXPECT_EQ(audio->calls, (std::vector<std::string>{"resumeEffects", "resumeMusic"}));
        EXPECT_EQ(Director::instance().runningScene(), scene);
    }
}

TEST_F(LifecycleTest, WaitingForTheFirstTapShowsNoOverlay) {
    GameScene* scene = startPlay(false);
    app.applicationDidEnterBackground();
    EXPECT_EQ(overlays(scene), 0);
    EXPECT_TRUE(Director::instance().isPaused());
    app.applicationWillEnterForeground();
    EXPECT_FALSE(Director::instance().isPaused());
    // The game has not started, so there is nothing to freeze and the music comes back without the
    // player's help.
    EXPECT_NE(audio->count("resumeMusic"), 0);
}

TEST_F(LifecycleTest, GameUnderWayStaysFrozenBehindTheOverlay) {
    GameScene* scene = startPlay(true);
    ASSERT_TRUE(scene->getIsGameStart());
    app.applicationDidEnterBackground();
    EXPECT_EQ(overlays(scene), 1);
    // The scene's own pause menu must not react while the overlay is up.
    EXPECT_FALSE(scene->getPauseMenu()->isEnabled());
    EXPECT_EQ(hostArgs("onSceneEnter").back(), "4");

    audio->calls.clear();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(Director::instance().isPaused()) << "the player resumes from the overlay";
    // Pausing and animating are separate states. Frames run again so that the overlay can be used,
    // while the game stays paused.
    EXPECT_TRUE(Director::instance().isAnimating());
    EXPECT_EQ(audio->count("resumeMusic"), 0);
    frames(30);
    EXPECT_EQ(overlays(scene), 1);

    // A second trip to the background while frozen adds no second overlay.
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_EQ(overlays(scene), 1);
}

TEST_F(LifecycleTest, EndingGameIsResumedSoTheResultFollows) {
    GameScene* scene = startPlay(true);
    // The game is ended before the application leaves, so the scene is already on its way to the
    // result.
    scene->gameEnd(false);
    app.applicationDidEnterBackground();
    EXPECT_EQ(overlays(scene), 0);
    app.applicationWillEnterForeground();
    // A pause left in place here would hold up the change to the result, and no overlay is there
    // to lift it.
    EXPECT_FALSE(Director::instance().isPaused());
    // Long enough for the ending to run out; the trace must then show exactly one change to
    // ClearLayer.
    seconds(2.1f);
    EXPECT_EQ(traceLines("\"ev\":\"replace\",\"name\":\"ClearLayer\"").size(), 1u);
}

} // namespace
} // namespace gametest
