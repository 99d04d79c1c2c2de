/*
 * Plays short animations on a sprite and checks which frame it displays after a given number of
 * 1/60 s steps. The sprite starts on frame 0, while the two-frame animation uses only frames 1 and
 * 2, so the frame from before, the running animation and a restored sprite can be told apart by
 * name. The fixture holds the frames for the length of a test, and the scene's root holds the
 * sprite.
 */
#include "../scene/FrameFactory.h"
#include "../scene/SceneFixture.h"
#include "engine/actions/Actions.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>
#include <string>

using namespace engine;
using enginetest::makeFrame;
using enginetest::makeTexture;

namespace {

class AnimateTest : public enginetest::SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Texture* texture = makeTexture(64, 16);
        for (int i = 0; i < 3; ++i) {
            // Three 16 by 16 cells side by side in one texture, at x = 0, 16 and 32.
            frames_[i] = makeFrame("frame" + std::to_string(i) + ".png", texture,
                                   Rect{16.0f * static_cast<float>(i), 0, 16, 16});
        }
        sprite = Sprite::createWithSpriteFrame(frames_[0].get());
        root->addChild(sprite);
    }
    void TearDown() override {
        // The frames are let go before the base class tears down, so that the fixture's own
        // references are gone by then.
        for (auto& frame : frames_) {
            frame.reset();
        }
        SceneFixture::TearDown();
    }
    SpriteFrame* frame(int i) const { return frames_[i].get(); }
    Animation* twoFrames(float delay, unsigned loops = 1) const {
        return Animation::create({frame(1), frame(2)}, delay, loops);
    }

    Sprite* sprite = nullptr;

  private:
    RefPtr<SpriteFrame> frames_[3];
};

} // namespace

TEST_F(AnimateTest, FramesChangeInTheStepWhereTheirTimeComes) {
    // 0.1 s per frame, two loops: frame i of the run shows from i × 0.1 s on.
    sprite->runAction(Animate::create(twoFrames(0.1f, 2)));
    struct Case {
        int frames;
        const char* shown;
    };
    const Case cases[] = {{1, "frame1.png"},  {5, "frame1.png"},  {6, "frame2.png"},
                          {11, "frame2.png"}, {12, "frame1.png"}, {18, "frame2.png"},
                          {23, "frame2.png"}, {24, "frame2.png"}};
    int done = 0;
    for (const Case& c : cases) {
        // The table counts frames from the start of the run, so only the difference from the
        // previous row is stepped.
        frames(c.frames - done);
        done = c.frames;
        EXPECT_EQ(sprite->displayedFrameName(), c.shown)
            << "after " << c.frames << " frames: expected " << c.shown << ", got "
            << sprite->displayedFrameName();
    }
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u) << "two loops of two 0.1 s frames end at 0.4 s";
}

TEST_F(AnimateTest, RestoreFlagBringsBackTheFrameShownBefore) {
    struct Case {
        bool restore;
        const char* shownAfter;
    };
    const Case cases[] = {{true, "frame0.png"}, {false, "frame2.png"}};
    for (const Case& c : cases) {
        sprite->setSpriteFrame(frame(0));
        sprite->runAction(Animate::create(twoFrames(0.1f), c.restore));
        // The run takes 0.2 s, or 12 steps. In step 11 its last frame is still up in both cases,
        // and the step that ends it also restores, so no extra frame passes in between.
        frames(11);
        EXPECT_EQ(sprite->displayedFrameName(), "frame2.png");
        frames(1);
        EXPECT_EQ(sprite->displayedFrameName(), c.shownAfter)
            << "restore " << c.restore << ": expected " << c.shownAfter << ", got "
            << sprite->displayedFrameName();
    }
    // Stopped early, a restoring animation restores too.
    sprite->setSpriteFrame(frame(0));
    sprite->runAction(Animate::create(twoFrames(0.1f), true))->setTag(5);
    // Seven steps are 0.117 s, just into the second frame, so the sprite differs from its starting
    // frame when the action is stopped.
    frames(7);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame(2)));
    sprite->stopActionByTag(5);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame(0)));
}

TEST_F(AnimateTest, OneFrameAnimationShowsItsFrameFromTheNextFrameOn) {
    // The delay is as long as one step, so the animation shows its frame and ends in the same
    // step.
    sprite->runAction(Animate::create(Animation::create({frame(2)}, 0.016666668f), false));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame(0))) << "frames change in steps only";
    frames(1);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame(2)));
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    frames(3);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame(2))) << "and keeps it";
}

TEST_F(AnimateTest, ForeverAnimationAlternatesWithoutDrift) {
    sprite->runAction(RepeatForever::create(Animate::create(twoFrames(0.2f))));
    // Frame 1 during [0, 0.2) of each 0.4 s round, frame 2 during [0.2, 0.4).
    for (int second = 0; second < 10; ++second) {
        // Ten seconds are 600 steps, or 25 rounds of 24. An error that grew from round to round
        // would move a frame change by a step before the end.
        for (int step = 0; step < 60; ++step) {
            frames();
            // The check comes after the step, hence the + 1. Step 12 gives 12 and frame 2; step 24
            // wraps to 0 and is back on frame 1.
            const int stepInRound = (second * 60 + step + 1) % 24;
            const char* expected = stepInRound < 12 ? "frame1.png" : "frame2.png";
            ASSERT_EQ(sprite->displayedFrameName(), expected)
                << "at step " << second * 60 + step + 1;
        }
    }
}

// The animation takes its normal 12 steps and then ends, although the target has no frame to
// change.
TEST_F(AnimateTest, AnimationOnANodeThatIsNoSpriteChangesNothing) {
    Node* plain = Node::create();
    root->addChild(plain);
    plain->runAction(Animate::create(twoFrames(0.1f)));
    frames(12);
    EXPECT_EQ(plain->numberOfRunningActions(), 0u);
}
