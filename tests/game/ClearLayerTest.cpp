/*
 * Puts up the result screen for a chosen score and stored best, then checks its layout, its
 * buttons and what it reports. Most tests go through show, which makes the screen the running
 * scene at once. The play count tests enter through a fade instead, because counting and reporting
 * wait for the fade to finish. Calls to the host are read back from the trace, and music from the
 * recording audio.
 */
#include "Classes/screens/ClearLayer.h"

#include "Classes/Utils/PrivateUserDefault.h"
#include "Classes/platform/HostCalls.h"
#include "engine/scene/Director.h"
#include "engine/scene/FadeTransition.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "tests/game/GameFixture.h"

#include <climits>

using namespace engine;

namespace gametest {
namespace {

class ClearLayerTest : public GameFixture {
  protected:
    // The device and the best score are set before the scene is created, so the layer is built
    // with both in place. A further call builds another layer and points the field at it, so nodes
    // taken from the earlier one have to be looked up again.
    void show(long long score, long long best, Size device = {1080, 1920}) {
        Director::instance().resetForTests();
        useDevice(device);
        PrivateUserDefault::setNormalBestScore(1, best);
        Scene* scene = ClearLayer::sceneWithResult(GameModeNormal, score);
        layer = static_cast<ClearLayer*>(scene->getChildByTag(1));
        runScene(scene);
        frames();
    }
    // The index follows the menu's child order: 0 leads to the title, 1 retries, 2 sends the
    // score. An index past the end throws from at() instead of reading outside the list.
    [[nodiscard]] MenuItem* button(int index) const {
        return static_cast<MenuItem*>(layer->getChildByTag(ClearLayer::kTagButtonMenu)
                                          ->children()
                                          .at(static_cast<std::size_t>(index)));
    }
    ClearLayer* layer = nullptr;
};

TEST_F(ClearLayerTest, BadgeMarksATopScoreOnly) {
    struct Case {
        long long score;
        long long best;
        bool badge;
    };
    // A badge needs a score above zero that is at least the stored best: 12 against 12 earns it,
    // while 0 against 0 and -5 against -5 do not.
    const Case cases[] = {{0, 0, false},   {12, 12, true}, {12, 10, true},
                          {12, 20, false}, {1, 0, true},   {-5, -5, false}};
    for (const Case& c : cases) {
        show(c.score, c.best);
        EXPECT_EQ(layer->getChildByTag(ClearLayer::kTagNewRecord)->isVisible(), c.badge)
            << "score " << c.score << ", best " << c.best;
        // The badge node exists in both cases and is merely hidden, but the particles are not
        // created at all without a record, hence the null check.
        EXPECT_EQ(layer->getChildByTag(ClearLayer::kTagParticle) != nullptr, c.badge)
            << "particles for score " << c.score << ", best " << c.best;
    }
}

TEST_F(ClearLayerTest, BestBlockIsAsWideAsItsWidestLineAndEndsTwentyInside) {
    show(3, 0); // "0" + "m" is narrower than "BEST"
    const Node* block = layer->getChildByTag(ClearLayer::kTagBestBlock);
    const float heading = layer->getBestTitleLabel()->boundingBox().size.width;
    const float line = layer->getBestLabel()->boundingBox().size.width +
                       layer->getBestPtLabel()->boundingBox().size.width;
    // Guards the setup: if the number outgrew the heading, the width check below would no longer
    // cover the case where the heading decides.
    ASSERT_GT(heading, line);
    EXPECT_FLOAT_EQ(block->getContentSize().width, heading);
    EXPECT_FLOAT_EQ(block->boundingBox().maxX(), window().width - 20);

    show(123456, 123456); // now the number is wider
    const Node* wide = layer->getChildByTag(ClearLayer::kTagBestBlock);
    EXPECT_FLOAT_EQ(wide->getContentSize().width,
                    layer->getBestLabel()->boundingBox().size.width +
                        layer->getBestPtLabel()->boundingBox().size.width);
    EXPECT_FLOAT_EQ(wide->boundingBox().maxX(), window().width - 20);
    // The score's number and unit are centred on the screen.
    const Node* score = layer->getChildByTag(ClearLayer::kTagScoreBlock);
    EXPECT_FLOAT_EQ(score->boundingBox().midX(), window().width / 2);
}

TEST_F(ClearLayerTest, ButtonScaleFollowsTheDevice) {
    struct Case {
        Size device;
        float scale;
    };
    // Width over height is 0.667, 0.75, 0.5625 and 0.45 here. The squarest device gets 0.9 and the
    // 2:3 one 0.75, so the scale does not fall steadily as the window gets squarer.
    const Case cases[] = {
        {{640, 960}, 0.75f}, {{768, 1024}, 0.9f}, {{1080, 1920}, 1.0f}, {{1080, 2400}, 1.0f}};
    for (const Case& c : cases) {
        show(1, 1, c.device);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(button(i)->getScale(), c.scale)
                << c.device.width << "x" << c.device.height << " button " << i;
        }
        // The menu keeps its height on these devices and just the items shrink; the panel test
        // below builds on the same 243.
        EXPECT_FLOAT_EQ(layer->getChildByTag(ClearLayer::kTagButtonMenu)->getPositionY(), 243);
    }
}

TEST_F(ClearLayerTest, PanelMovesUpOnAShortWindow) {
    show(5, 5); // 320 x 569: 110 below the top clears the buttons
    const Rect tall = layer->getChildByTag(ClearLayer::kTagDetailPanel)->boundingBox();
    EXPECT_FLOAT_EQ(tall.maxY(), window().height - 110);

    // With 50-unit button pictures at scale 0.9 the buttons end at 243 + 45 = 288. The panel's
    // bottom is then at 303 and its top, 118 higher, at 421 of 427. Hung 110 below the top as on
    // the tall window, it would reach down to 199 and cover the buttons.
    show(5, 5, {768, 1024}); // 320 x 427
    const Rect panel = layer->getChildByTag(ClearLayer::kTagDetailPanel)->boundingBox();
    const float buttonsTop = 243 + button(1)->boundingBox().size.height;
    EXPECT_FLOAT_EQ(panel.minY(), buttonsTop + 15);
    EXPECT_FLOAT_EQ(layer->getChildByTag(ClearLayer::kTagScoreBlock)->getPositionY(), panel.minY());
    EXPECT_FLOAT_EQ(layer->getChildByTag(ClearLayer::kTagBestBlock)->getPositionY(), panel.minY());
    // 40 is the height of the badge picture, so its position is 12 units under the panel's top
    // edge, about 409 here.
    EXPECT_FLOAT_EQ(layer->getChildByTag(ClearLayer::kTagNewRecord)->getPositionY(),
                    panel.maxY() - 40 * 0.3f);
    EXPECT_LE(layer->getChildByTag(ClearLayer::kTagNewRecord)->boundingBox().maxY(),
              window().height)
        << "the badge stays inside the window";
}

TEST_F(ClearLayerTest, TwitterSendsTheScoreAsText) {
    show(12, 30);
    tapNode(button(2));
    // hostArgs returns the raw JSON between the brackets, so the expected strings keep their
    // quotes and the escaped line break.
    EXPECT_EQ(hostArgs("launchTwitterWithMessage"),
              (std::vector<std::string>{"\"今回のスコア：12m\\n\""}));
    EXPECT_EQ(hostArgs("reportFlurryWithEvent"), (std::vector<std::string>{"\"E_TWITTER\""}));
    EXPECT_EQ(audio->count("stopMusic"), 0) << "the music goes on";

    // A permission answer with no file path set is again text only; with one, a picture.
    hostcalls::requestPermissionsResultExternalStorage(true);
    // The answer is given a few frames to reach the layer before the trace is read.
    frames(3);
    // One call came from the tap, the other from the permission answer.
    EXPECT_EQ(hostCount("launchTwitterWithMessage"), 2);
    layer->setFilePath("/tmp/shot.png");
    hostcalls::requestPermissionsResultExternalStorage(true);
    frames(3);
    EXPECT_EQ(hostArgs("launchTwitterWithImage"),
              (std::vector<std::string>{"\"今回のスコア：12m\\n\",\"/tmp/shot.png\""}));
}

TEST_F(ClearLayerTest, TitlePressedTwiceChangesSceneOnce) {
    show(2, 9);
    MenuItem* title = button(0);
    const Rect box = worldBox(title);
    const Vec2 at{box.midX(), box.midY()};
    // Both presses in one frame's input, before the fade can swallow the second.
    for (int finger : {1, 2}) {
        touch(TouchPhase::Began, finger, at);
        touch(TouchPhase::Ended, finger, at);
    }
    frames();
    // The button goes disabled with the first press, and that has to happen within the same
    // frame's input for the second press to do nothing.
    EXPECT_FALSE(title->isEnabled());
    // One second outlasts the 0.8 s fade, so a replacement that came late would still show up in
    // the count.
    seconds(1.0f);
    EXPECT_EQ(traceLines("\"ev\":\"replace\",\"name\":\"TitleLayer\",\"seconds\":0.8").size(), 1u);
    EXPECT_EQ(hostArgs("reportFlurryWithEvent"), (std::vector<std::string>{"\"E_TITLE_BUTTON\""}));
    EXPECT_EQ(hostCount("showInterstitialAdEveryTime"), 1);
}

// The result comes from a premium game, which show cannot build because it fixes the normal mode.
// Unlike the title button, retry stays enabled after the tap.
TEST_F(ClearLayerTest, RetryStartsANormalGame) {
    Director::instance().resetForTests();
    useDevice({1080, 1920});
    Scene* scene = ClearLayer::sceneWithResult(GameModePremium, 4);
    layer = static_cast<ClearLayer*>(scene->getChildByTag(1));
    runScene(scene);
    frames();
    tapNode(button(1));
    EXPECT_EQ(traceLines("\"ev\":\"replace\",\"name\":\"GameScene\",\"seconds\":0.8").size(), 1u);
    EXPECT_TRUE(button(1)->isEnabled());
}

TEST_F(ClearLayerTest, PlayCountGrowsWhenTheFadeInFinishes) {
    // A plain scene runs first, so that the transition has something to fade from.
    Scene* first = Scene::create();
    runScene(first);
    frames();
    Director::instance().replaceScene(
        FadeTransition::create(0.3f, ClearLayer::sceneWithResult(GameModeNormal, 8)));
    // Ten frames are about 0.17 s, well inside the 0.3 s fade. The scene's entry is already
    // reported by then, but the count must still be 0.
    frames(10);
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 0) << "during the fade";
    EXPECT_EQ(hostArgs("onSceneEnter"), (std::vector<std::string>{"2"}));
    // Another 18 frames make 28 in all, past the 18 that the fade lasts.
    seconds(0.3f);
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 1);
    EXPECT_EQ(hostArgs("reportFlurryWithGameCount"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(hostArgs("showInterstitialAdWithCount"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(audio->count("playMusic BGM_Result.mp3"), 1);
}

TEST_F(ClearLayerTest, PlayCountStopsAtTheLargestInt) {
    struct Case {
        int stored;
        int counted;
    };
    // INT_MIN is what an earlier build that wrapped past the top left behind.
    const Case cases[] = {{INT_MAX - 1, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    // INT_MAX - 1 still goes up by one. INT_MAX stays, since one more would overflow a signed int,
    // and the negative count is brought to INT_MAX too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PrivateUserDefault::setPlayCount(c.stored);
        Director::instance().resetForTests();
        useDevice({1080, 1920});
        runScene(Scene::create());
        frames();
        // Calls reported for the previous case would otherwise stay in the trace and break the
        // comparison with a one-element list.
        clearTrace();
        Director::instance().replaceScene(
            FadeTransition::create(0.3f, ClearLayer::sceneWithResult(GameModeNormal, 8)));
        seconds(0.5f);
        EXPECT_EQ(PrivateUserDefault::getPlayCount(), c.counted);
        const std::vector<std::string> sent = {std::to_string(c.counted)};
        EXPECT_EQ(hostArgs("reportFlurryWithGameCount"), sent);
        EXPECT_EQ(hostArgs("showInterstitialAdWithCount"), sent);
    }
}

} // namespace
} // namespace gametest
