/*
 * Runs the game scene through its public calls and simulated touches, then checks labels, child
 * tags, recorded audio, and the host and store lines in the trace. Each test builds the scene with
 * startScene(), and anything the scene depends on, such as the device frame or stored scores, is
 * set before that. Most tests then start play by a tap or gameStart(). Time advances by stepped
 * frames or a direct update(), so waits can be checked to within a frame or two. Trace checks
 * count lines since the last clearTrace(), so where that call stands decides what a count means.
 */
#include "Classes/Utils/PrivateUserDefault.h"
#include "Classes/screens/PauseLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "tests/game/PlayFixture.h"

using namespace engine;

namespace gametest {
namespace {

class GameSceneTest : public PlayFixture {
  protected:
    // Takes one height sample. The position is set after jumpAction() and update() is called
    // directly, so the height read is the y passed in and not one moved by a whole stepped frame.
    void sampleHeight(float y) {
        player->jumpAction(TouchStatusLeft); // sets the jump-start flag the score needs
        player->setPositionY(y);
        scene->update(1.0f / 60);
    }
    // Counts matching direct children instead of using getChildByTag(), which returns a single
    // node and so could not reveal a second overlay.
    static int overlays(const Node* node) {
        int count = 0;
        for (const Node* child : node->children()) {
            count += child->getTag() == GameScene::kTagPauseOverlay ? 1 : 0;
        }
        return count;
    }
};

TEST_F(GameSceneTest, FreshSceneShowsPromptAndWaits) {
    startScene();
    for (int tag : {1, 2, 3, 11, 12, 14, 15, 200, 302}) {
        EXPECT_NE(scene->getChildByTag(tag), nullptr) << "child " << tag;
    }
    EXPECT_EQ(scene->getScoreLabel()->getString(), "0m");
    EXPECT_FALSE(scene->getPauseMenu()->isEnabled());
    EXPECT_FALSE(scene->getIsGameStart());
    Node* help = scene->getChildByTag(GameScene::kTagHelpPicture);
    Node* prompt = scene->getChildByTag(GameScene::kTagStartPrompt);
    EXPECT_FLOAT_EQ(prompt->getPositionY(), help->boundingBox().maxY()) << "prompt stands on help";
    EXPECT_FLOAT_EQ(help->getScale(), 1.0f) << "9:16 is not a wide device";
    EXPECT_EQ(hostArgs("onSceneEnter"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(audio->count("playMusic BGM_InGame.mp3"), 1);

    // The prompt blinks: nearly gone at the end of its fade-out (2 s into the cycle), back
    // after the next fade-in.
    seconds(1.95f);
    EXPECT_LT(prompt->getOpacity(), 40);
    seconds(1.6f);
    // 1.95 s and 1.6 s put this check about 3.55 s into the cycle.
    EXPECT_EQ(prompt->getOpacity(), 255);

    // The disabled pause button takes nothing: the tap falls through to the input layer, which
    // starts the game instead of pausing it.
    tapNode(scene->getPauseMenu()->children().front());
    EXPECT_EQ(overlays(scene), 0);
    EXPECT_TRUE(scene->getIsGameStart());
    EXPECT_EQ(scene->getChildByTag(GameScene::kTagStartPrompt), nullptr);
}

TEST_F(GameSceneTest, WideDeviceShrinksHelpAndPrompt) {
    // 768 by 1024 is 0.75 wide for its height, against 0.5625 for 9:16. The frame is set first
    // because the scene picks its scales while it is built.
    useDevice({768, 1024});
    startScene();
    EXPECT_FLOAT_EQ(scene->getChildByTag(GameScene::kTagHelpPicture)->getScale(), 0.9f);
    EXPECT_FLOAT_EQ(scene->getChildByTag(GameScene::kTagStartPrompt)->getScale(), 0.9f);
}

TEST_F(GameSceneTest, ScoreIsTheHighestTakeOffHeightInMetres) {
    startScene();
    scene->gameStart();
    struct Case {
        float y;
        long long score;
        const char* label;
    };
    // In order: the score only grows.
    const Case cases[] = {{29.9f, 0, "0m"}, {30, 1, "1m"}, {59.9f, 1, "1m"},   {60, 2, "2m"},
                          {45, 2, "2m"},    {60, 2, "2m"}, {3000, 100, "100m"}};
    // A metre is 30 units, rounded down: 59.9 / 30 gives 1 and 3000 / 30 gives 100. The drop to 45
    // would be 1 m by itself, yet the 2 m already reached stays.
    for (const Case& c : cases) {
        sampleHeight(c.y);
        EXPECT_EQ(scene->getScore(), c.score) << "y " << c.y;
        EXPECT_EQ(scene->getScoreLabel()->getString(), c.label) << "y " << c.y;
    }
    // Outside the first tenth of a jump nothing is sampled.
    player->resetIsJumping();
    // 6000 units would be 200 m, so a score still at 100 proves that this height was not taken.
    player->setPositionY(6000);
    scene->update(1.0f / 60);
    EXPECT_EQ(scene->getScore(), 100);
}

TEST_F(GameSceneTest, UpdateScoreOnlyGrows) {
    startScene();
    // The argument is a total, not an increment: adding would make 14 of the two sevens. The lower
    // value is ignored as well.
    scene->updateScore(7);
    scene->updateScore(7);
    scene->updateScore(-3);
    EXPECT_EQ(scene->getScore(), 7);
    EXPECT_EQ(scene->getScoreLabel()->getString(), "7m");
}

TEST_F(GameSceneTest, BestScoresAreInsertedInOrder) {
    struct Case {
        long long score;
        long long table[3];
        bool flushed;
    };
    // Each case starts from 100, 50, 20. A 60 goes in second and pushes 20 out; a 50 ties with the
    // second place and still takes a place. A 20 only equals the last place, so the table stays as
    // it was and nothing is flushed.
    const Case cases[] = {{60, {100, 60, 50}, true},
                          {50, {100, 50, 50}, true},
                          {20, {100, 50, 20}, false},
                          {120, {120, 100, 50}, true}};
    for (const Case& c : cases) {
        PrivateUserDefault::setNormalBestScore(1, 100);
        PrivateUserDefault::setNormalBestScore(2, 50);
        PrivateUserDefault::setNormalBestScore(3, 20);
        // The store is not part of the director, so the scores just seeded outlive this reset.
        Director::instance().resetForTests();
        useDevice({1080, 1920});
        startScene();
        // Seeding flushes the store too, so the trace is emptied here to leave only the flushes of
        // gameClear().
        clearTrace();
        scene->setScore(c.score);
        scene->gameClear();
        for (int rank = 1; rank <= 3; ++rank) {
            EXPECT_EQ(GameScene::getBestPoint(GameModeNormal, rank), c.table[rank - 1])
                << "score " << c.score << ", rank " << rank;
        }
        EXPECT_EQ(storeFlushes() > 0, c.flushed) << "score " << c.score;
        // The score is reported whether or not it entered the table: the 20 that changes nothing
        // is still sent.
        EXPECT_EQ(hostArgs("rankingReportScore"),
                  (std::vector<std::string>{std::to_string(c.score) + ",1"}));
        EXPECT_EQ(traceLines("\"ev\":\"replace\",\"name\":\"ClearLayer\",\"seconds\":0.3").size(),
                  1u);
    }
    // The premium table is its own; a mode without a table reads 0 and writes nothing.
    EXPECT_EQ(GameScene::getBestPoint(GameModePremium, 1), 0);
    GameScene::setBestPoint(static_cast<GameMode>(5), 1, 99);
    EXPECT_EQ(GameScene::getBestPoint(static_cast<GameMode>(5), 1), 0);
    // 120 is left from the last case. Had the write of 99 for mode 5 landed in the normal table,
    // it would have replaced it.
    EXPECT_EQ(GameScene::getBestPoint(GameModeNormal, 1), 120);
}

TEST_F(GameSceneTest, EndWaitsTwoSecondsAndASecondEndIsIgnored) {
    startScene();
    tap({100, 100});
    ASSERT_TRUE(scene->getIsGameStart());
    scene->gameEnd(false);
    EXPECT_TRUE(scene->getIsGameOver());
    EXPECT_FALSE(scene->getPauseMenu()->isEnabled());
    EXPECT_EQ(audio->count("stopMusic"), 1);
    seconds(1.0f);
    // This call comes 60 frames into the wait. If it restarted the wait, the result would appear
    // at frame 180 instead of 120. The 58 frames that follow make 118, and two more complete the 2
    // s.
    scene->gameEnd(false);
    frames(58);
    EXPECT_TRUE(traceLines("\"ev\":\"replace\"").empty()) << "one frame before 2 s";
    frames(2);
    EXPECT_EQ(traceLines("\"ev\":\"replace\",\"name\":\"ClearLayer\"").size(), 1u);
    // Runs on to about 4 s, past the 3 s mark where a wait started by the second call would have
    // ended.
    seconds(2.0f);
    EXPECT_EQ(traceLines("\"ev\":\"replace\"").size(), 1u) << "the result is shown once";
}

TEST_F(GameSceneTest, PauseAddsOneOverlayAndContinueRestoresPlay) {
    startScene();
    tap({100, 100});
    player->setPositionY(200);
    scene->updateScore(5);
    scene->pauseGame(false);
    // The repeated call adds no overlay, but it does tell the host and pause the music again,
    // which is why the counts below are 3 and 2.
    scene->pauseGame(false);
    EXPECT_EQ(overlays(scene), 1);
    EXPECT_EQ(hostCount("onSceneEnter"), 3); // 0 on entering, then 4 twice
    EXPECT_TRUE(Director::instance().isPaused());
    EXPECT_FALSE(scene->getPauseMenu()->isEnabled());
    // The input layer stops listening while paused, so touches on the overlay cannot also steer
    // the player.
    EXPECT_EQ(Director::instance().eventDispatcher().listenerCountForTarget(input), 0u);
    EXPECT_EQ(audio->count("pauseMusic"), 2);

    frames(30);
    EXPECT_FLOAT_EQ(player->getPositionY(), 200) << "nothing moves while paused";
    auto* overlay = static_cast<PauseLayer*>(scene->getChildByTag(GameScene::kTagPauseOverlay));
    tapNode(overlay->getChildByTag(PauseLayer::kTagUpperMenu)
                ->getChildByTag(PauseLayer::kTagBackToGame));
    EXPECT_EQ(overlays(scene), 0);
    EXPECT_FALSE(Director::instance().isPaused());
    EXPECT_TRUE(scene->getPauseMenu()->isEnabled());
    // One listener, not two: pausing twice must not make play resume with the input registered
    // twice, or each touch would be handled double.
    EXPECT_EQ(Director::instance().eventDispatcher().listenerCountForTarget(input), 1u);
    EXPECT_EQ(audio->count("resumeMusic"), 1);
    EXPECT_EQ(scene->getScore(), 5);
}

TEST_F(GameSceneTest, TitleFromTheOverlayStoresNothing) {
    startScene();
    tap({100, 100});
    // 40 would take first place in the empty table, so the 0 read at the end shows that leaving by
    // this button skips the best scores.
    scene->updateScore(40);
    scene->pauseGame(false);
    clearTrace();
    auto* overlay = static_cast<PauseLayer*>(scene->getChildByTag(GameScene::kTagPauseOverlay));
    tapNode(overlay->getChildByTag(PauseLayer::kTagUpperMenu)
                ->getChildByTag(PauseLayer::kTagBackToTitle));
    EXPECT_TRUE(scene->getIsGameOver());
    EXPECT_FALSE(Director::instance().isPaused());
    seconds(1.0f);
    EXPECT_EQ(traceLines("\"ev\":\"replace\",\"name\":\"TitleLayer\",\"seconds\":0.8").size(), 1u);
    EXPECT_EQ(hostCount("rankingReportScore"), 0);
    EXPECT_EQ(GameScene::getBestPoint(GameModeNormal, 1), 0);
}

TEST_F(GameSceneTest, MoreAppsKeepsTheGamePaused) {
    startScene();
    tap({100, 100});
    scene->pauseGame(false);
    auto* overlay = static_cast<PauseLayer*>(scene->getChildByTag(GameScene::kTagPauseOverlay));
    tapNode(
        overlay->getChildByTag(PauseLayer::kTagLowerMenu)->getChildByTag(PauseLayer::kTagMoreApps));
    // The web page opens on top of a game that is still paused, so the player comes back to the
    // same overlay.
    EXPECT_EQ(overlays(scene), 1);
    EXPECT_TRUE(Director::instance().isPaused());
    // Comparing the whole list checks the argument and also that the call was made exactly once.
    EXPECT_EQ(hostArgs("launchWebView"), (std::vector<std::string>{"\"appinfo\""}));
    EXPECT_EQ(hostArgs("reportFlurryWithEvent"), (std::vector<std::string>{"\"P_HOUSEAD_APPS\""}));
}

} // namespace
} // namespace gametest
