/*
 * Checks the game's helpers for screen shape, sprite frames, stored values and sound. Each test
 * starts from the device, temporary store and recording audio engine that the fixture sets up,
 * calls a helper, and compares its answer with what reached the audio engine or the trace. The
 * aliases of GameFixture only give each group its own suite name; the setup is the same for all of
 * them. The store and sound tests look past the helper's return value, because a switch or score
 * can read back correctly from memory without having been written.
 */
#include "Classes/Utils/CommonFunction.h"
#include "Classes/Utils/GameViewHelper.h"
#include "Classes/Utils/PrivateUserDefault.h"
#include "Classes/Utils/SoundManager.h"
#include "Classes/Utils/VisibleRect.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/game/GameFixture.h"

using namespace engine;

namespace gametest {
namespace {

using HelpersTest = GameFixture;

TEST_F(HelpersTest, DeviceShapeQuestions) {
    struct Case {
        Size frame;
        bool wide;
        bool iphone4s;
        bool portrait;
    };
    // Wide holds for 3:4 in either orientation and for a square, but not for 2:3 or 9:16. The
    // iPhone 4s answer needs 640 by 960 upright; the same size on its side is refused. A square
    // does not count as portrait, so height must exceed width.
    const Case cases[] = {
        {{768, 1024}, true, false, true},   {{1024, 768}, true, false, false},
        {{640, 960}, false, true, true},    {{960, 640}, false, false, false},
        {{1080, 1920}, false, false, true}, {{1920, 1080}, false, false, false},
        {{1000, 1000}, true, false, false},
    };
    for (const Case& c : cases) {
        useDevice(c.frame);
        const std::string name =
            std::to_string(int(c.frame.width)) + "x" + std::to_string(int(c.frame.height));
        EXPECT_EQ(GameViewHelper::isAspectRatioWidePortrait(), c.wide) << name;
        EXPECT_EQ(GameViewHelper::isIphone4s(), c.iphone4s) << name;
        EXPECT_EQ(GameViewHelper::isOrientationPortrait(), c.portrait) << name;
    }
}

TEST_F(HelpersTest, BackgroundScaleRateByOrientation) {
    useDevice({1080, 1920}); // 320 x 569
    Vec2 rate = GameViewHelper::getBGScaleRate();
    EXPECT_FLOAT_EQ(rate.x, 1);
    // The background is measured against 320 x 480 upright and 480 x 320 in landscape. The design
    // width equals that base, so x stays 1 and only y changes: about 1.19 here and 0.84 in
    // landscape. The 569 is 1920 * 320 / 1080, rounded.
    EXPECT_FLOAT_EQ(rate.y, 569.0f / 480);
    useDevice({1920, 1080}); // 480 x 270, landscape
    rate = GameViewHelper::getBGScaleRate();
    EXPECT_FLOAT_EQ(rate.x, 1);
    EXPECT_FLOAT_EQ(rate.y, 270.0f / 320);
}

TEST_F(HelpersTest, BackgroundScaleRateFollowsTheViewsNewFrame) {
    useDevice({1080, 1920}); // 320 x 569
    EXPECT_FLOAT_EQ(GameViewHelper::getBGScaleRate().y, 569.0f / 480);
    // The page gives the running view a new frame when the canvas is resized.
    Director::instance().view()->setFrameSize({1170, 2532}); // 320 x 693
    // The same view gets a new frame here, unlike useDevice(), which makes a fresh view. A rate
    // remembered from the first call would still give 569 / 480. The new height is 2532 * 320 /
    // 1170, about 692.5, rounded up to 693.
    EXPECT_FLOAT_EQ(GameViewHelper::getBGScaleRate().y, 693.0f / 480);
}

TEST_F(HelpersTest, VisibleRectFollowsTheWindow) {
    EXPECT_EQ(VisibleRect::center(), (Vec2{160, 284.5f}));
    EXPECT_EQ(VisibleRect::top(), (Vec2{160, 569}));
    useDevice({768, 1024});
    // 1024 * 320 / 768 is about 426.7, rounded to 427.
    EXPECT_EQ(VisibleRect::top(), (Vec2{160, 427}));
}

TEST_F(HelpersTest, FrameNameShowsFromTheNextFrameOn) {
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::createWithSpriteFrameName("main_cloud_a_1.png");
    scene->addChild(sprite);
    // The scene has to be running, because the new frame name takes effect only when a frame is
    // stepped.
    runScene(scene);
    CommonFunction::setNodeFrameName(sprite, "main_cloud_a_2.png");
    EXPECT_EQ(sprite->displayedFrameName(), "main_cloud_a_1.png");
    frames();
    EXPECT_EQ(sprite->displayedFrameName(), "main_cloud_a_2.png");
    frames(30);
    EXPECT_EQ(sprite->displayedFrameName(), "main_cloud_a_2.png") << "and keeps it";
    // An unknown frame name, a null node and a null name are each ignored, so the sprite keeps the
    // last valid frame.
    CommonFunction::setNodeFrameName(sprite, "no_such_frame.png");
    CommonFunction::setNodeFrameName(nullptr, "main_cloud_a_1.png");
    CommonFunction::setNodeFrameName(sprite, nullptr);
    frames();
    EXPECT_EQ(sprite->displayedFrameName(), "main_cloud_a_2.png");
}

using PrivateUserDefaultTest = GameFixture;

TEST_F(PrivateUserDefaultTest, KeysCarryTheGamePrefix) {
    EXPECT_EQ(PrivateUserDefault::getKeyName("playCount"), "cloudstepper_playCount");
    // The rank replaces the %d in the pattern, and the prefix goes in front of the finished name.
    EXPECT_EQ(PrivateUserDefault::getKeyName("BestScore_Point_%d", 2),
              "cloudstepper_BestScore_Point_2");
    PrivateUserDefault::setNormalBestScore(1, 5);
    PrivateUserDefault::setPremiumBestScore(1, 9);
    EXPECT_EQ(PrivateUserDefault::getNormalBestScore(1), 5);
    EXPECT_EQ(PrivateUserDefault::getPremiumBestScore(1), 9) << "the tables share no key";
    EXPECT_EQ(traceLines("\"key\":\"cloudstepper_BestScore_Point_1\",\"value\":5").size(), 1u);
    EXPECT_EQ(traceLines("\"key\":\"cloudstepper_BestScore_Premium_Point_1\",\"value\":9").size(),
              1u);
    // Counted before the write for rank 4 below, which would add a flush of its own.
    EXPECT_EQ(storeFlushes(), 2) << "every setter flushes";
    PrivateUserDefault::setNormalBestScore(4, 1); // out of range: its own key
    // Read from the store by its full key, so the check does not depend on the helper that wrote
    // it. Ranks are not clamped: 4 leaves ranks 1 to 3 alone.
    EXPECT_EQ(UserDefault::instance().getIntegerForKey("cloudstepper_BestScore_Point_4"), 1);
}

TEST_F(PrivateUserDefaultTest, FreshStoreReadsZero) {
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 0);
    for (int rank = 1; rank <= 3; ++rank) {
        EXPECT_EQ(PrivateUserDefault::getNormalBestScore(rank), 0);
        EXPECT_EQ(PrivateUserDefault::getPremiumBestScore(rank), 0);
    }
}

TEST_F(PrivateUserDefaultTest, ScoresKeepTheLowThirtyTwoBitsSignExtended) {
    struct Case {
        long long stored;
        long long read;
    };
    // Only the low 32 bits survive, and the top one of them is the sign. 0x7FFFFFFF is the largest
    // value kept intact; 0x80000000 turns into the most negative one. 0x1FFFFFFFF keeps
    // 0xFFFFFFFF, which is -1, and 0x100000007 loses its high bit and leaves 7.
    const Case cases[] = {{5, 5},
                          {-5, -5},
                          {0x7FFFFFFFLL, 0x7FFFFFFFLL},
                          {0x80000000LL, -2147483648LL},
                          {0x1FFFFFFFFLL, -1},
                          {0x100000007LL, 7}};
    const std::string key = PrivateUserDefault::getKeyName("BestScore_Point_%d", 1);
    for (const Case& c : cases) {
        PrivateUserDefault::setValue(key, c.stored);
        EXPECT_EQ(PrivateUserDefault::getValue(key, 0LL), c.read)
            << "stored " << c.stored << ": expected " << c.read;
    }
    // The default goes through the same 32 bits.
    EXPECT_EQ(PrivateUserDefault::getValue("cloudstepper_absent", 0x100000005LL), 5);
    EXPECT_EQ(PrivateUserDefault::getValue("cloudstepper_absent", -3LL), -3);
}

using SoundManagerTest = GameFixture;

TEST_F(SoundManagerTest, FirstLaunchPlaysEverything) {
    SoundManager* sound = SoundManager::getInstance();
    EXPECT_TRUE(sound->isSoundEnable());
    EXPECT_TRUE(sound->isBackgroundMusicEnable());
    // The id is nonzero when the effect was really played; a call that plays nothing returns 0, as
    // the next test shows.
    EXPECT_NE(sound->playSound("SE_Jump.mp3", false, 1, 0, 1), 0u);
    EXPECT_EQ(audio->count("playEffect SE_Jump.mp3"), 1);
}

TEST_F(SoundManagerTest, EffectsOffPlayNothing) {
    SoundManager* sound = SoundManager::getInstance();
    sound->setSoundEnable(false);
    EXPECT_EQ(audio->count("stopEffects"), 1) << "switching off stops every effect";
    EXPECT_EQ(sound->playSound("SE_Jump.mp3", false, 1, 0, 1), 0u);
    EXPECT_EQ(audio->count("playEffect SE_Jump.mp3"), 0);
    // With effects off, a resume request stops in the sound manager and never reaches the audio
    // engine.
    sound->resumeAllSound();
    EXPECT_EQ(audio->count("resumeEffects"), 0);
    sound->setSoundEnable(true);
    EXPECT_EQ(audio->count("resumeEffects"), 0) << "switching on resumes nothing by itself";
}

TEST_F(SoundManagerTest, MusicSwitchPausesAndResumes) {
    SoundManager* sound = SoundManager::getInstance();
    sound->playBackgroundMusic("BGM_Title.mp3", true);
    // The return value tells whether music is playing after the call, not whether the switch was
    // changed.
    EXPECT_FALSE(sound->setBackgroundMusicEnable(false));
    EXPECT_EQ(audio->count("pauseMusic"), 1);
    EXPECT_FALSE(sound->isBackgroundMusicPlaying());
    // While music is off, a new track and a resume are both dropped. The engine still holds the
    // paused title music, and that is what switching on resumes.
    sound->playBackgroundMusic("BGM_InGame.mp3", true);
    sound->resumeBackgroundMusic();
    EXPECT_EQ(audio->count("playMusic BGM_InGame.mp3"), 0);
    EXPECT_EQ(audio->count("resumeMusic"), 0);
    EXPECT_TRUE(sound->setBackgroundMusicEnable(true)) << "resumed and playing";
    EXPECT_EQ(audio->count("resumeMusic"), 1);
    // Nothing playing: switching off pauses nothing.
    sound->stopBackgroundMusic();
    EXPECT_FALSE(sound->setBackgroundMusicEnable(false));
    // Still the one pause from the first switch-off.
    EXPECT_EQ(audio->count("pauseMusic"), 1);
}

TEST_F(SoundManagerTest, SwitchesAreWrittenWithoutAFlushAndReadBack) {
    SoundManager* sound = SoundManager::getInstance();
    sound->setSoundEnable(false);
    sound->setBackgroundMusicEnable(false);
    // The stored value is inverted: true means switched off.
    EXPECT_EQ(traceLines("\"key\":\"sound_state\",\"value\":true").size(), 1u);
    EXPECT_EQ(traceLines("\"key\":\"music_state\",\"value\":true").size(), 1u);
    EXPECT_EQ(storeFlushes(), 0);
    PrivateUserDefault::setPlayCount(1); // the next flush carries them
    // Loading the store from its folder again and dropping the sound manager force both switches
    // to come from the saved file. Without these two steps the checks could pass on values still
    // held in memory.
    UserDefault::instance().useFolder(dataDir);
    SoundManager::resetForTests();
    EXPECT_FALSE(SoundManager::getInstance()->isSoundEnable());
    EXPECT_FALSE(SoundManager::getInstance()->isBackgroundMusicEnable());
}

} // namespace
} // namespace gametest
