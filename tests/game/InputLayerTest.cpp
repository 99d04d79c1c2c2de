/*
 * Sends taps and raw touch events into a running play scene and reads back the stored direction,
 * the count of jump sounds and the player's flip. The fixture's pointers are null until
 * startScene() has run, so tests that use them call it first. The first touch only starts the
 * game, which is why steering tests spend one tap before they measure anything.
 */
#include "engine/scene/Director.h"
#include "tests/game/PlayFixture.h"

using namespace engine;

namespace gametest {
namespace {

class InputLayerTest : public PlayFixture {
  protected:
    [[nodiscard]] std::size_t listeners() const {
        return Director::instance().eventDispatcher().listenerCountForTarget(input);
    }
};

TEST_F(InputLayerTest, FirstTouchStartsTheGameWithoutAJump) {
    startScene();
    tap({300, 100});
    EXPECT_TRUE(scene->getIsGameStart());
    // x 300 lies in the right half, so a starting touch that also steered would leave
    // TouchStatusRight here.
    EXPECT_EQ(input->getTouchStatus(), TouchStatusNone);
    EXPECT_EQ(player->getActionByTag(PlayerSprite::kActionJump), nullptr);
    EXPECT_EQ(jumpSounds(), 0);
}

TEST_F(InputLayerTest, HalfOfTheWindowChoosesTheDirection) {
    struct Case {
        float x;
        _TouchStatus status;
    };
    // Half of 320 is the left side's last point.
    const Case cases[] = {{0, TouchStatusLeft},
                          {159.9f, TouchStatusLeft},
                          {160, TouchStatusLeft},
                          {160.1f, TouchStatusRight},
                          {320, TouchStatusRight}};
    startScene();
    tap({10, 10});
    for (const Case& c : cases) {
        // Earlier cases move the player sideways, and a wall kick locks touches for a while.
        // Clearing the lock lets this tap jump wherever the player is.
        player->resetKickJump();
        const int before = jumpSounds();
        tap({c.x, 100});
        EXPECT_EQ(input->getTouchStatus(), c.status)
            << "x " << c.x << ": expected " << c.status << ", got " << input->getTouchStatus();
        EXPECT_EQ(jumpSounds(), before + 1) << "x " << c.x << " jumps";
        EXPECT_EQ(player->isFlippedX(), c.status == TouchStatusRight) << "x " << c.x;
    }
}

TEST_F(InputLayerTest, EachFingerSteersAndLiftingOrDraggingChangesNothing) {
    startScene();
    tap({10, 10});
    touch(TouchPhase::Began, 50, {40, 100});
    frames();
    touch(TouchPhase::Began, 51, {280, 100});
    frames();
    EXPECT_EQ(input->getTouchStatus(), TouchStatusRight);
    EXPECT_EQ(jumpSounds(), 2);
    // These three events all lie in the left half, so any of them that steered would turn the
    // status to left.
    touch(TouchPhase::Moved, 50, {30, 100});
    touch(TouchPhase::Ended, 51, {20, 100});
    touch(TouchPhase::Ended, 50, {20, 100});
    frames();
    EXPECT_EQ(input->getTouchStatus(), TouchStatusRight) << "the last direction outlives the touch";
    EXPECT_EQ(jumpSounds(), 2);
}

TEST_F(InputLayerTest, TouchAfterGameOverDoesNothing) {
    startScene();
    tap({10, 10});
    scene->setIsGameOver(true);
    tap({300, 100});
    EXPECT_EQ(input->getTouchStatus(), TouchStatusNone);
    EXPECT_EQ(jumpSounds(), 0);
}

TEST_F(InputLayerTest, ExactlyOneListenerWhileEnabled) {
    startScene();
    EXPECT_EQ(listeners(), 1u);
    input->setTouchEnabled(true);
    EXPECT_EQ(listeners(), 1u) << "enabling twice";
    input->setTouchEnabled(false);
    EXPECT_EQ(listeners(), 0u);
    // The layer is already disabled, so this repeat must change nothing and one enable must bring
    // back one listener.
    input->setTouchEnabled(false);
    input->setTouchEnabled(true);
    EXPECT_EQ(listeners(), 1u) << "disabled and enabled again";
    // A disabled layer steers nothing.
    tap({10, 10});
    input->setTouchEnabled(false);
    tap({300, 100});
    EXPECT_EQ(input->getTouchStatus(), TouchStatusNone);
}

TEST_F(InputLayerTest, WithoutAParentNothingSteers) {
    InputLayer* orphan = InputLayer::create();
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->isInGame());
    // With false the direction is not stored; with true x 300 is stored as right.
    orphan->setTouchStatus({300, 0}, false);
    EXPECT_EQ(orphan->getTouchStatus(), TouchStatusNone);
    orphan->setTouchStatus({300, 0}, true);
    EXPECT_EQ(orphan->getTouchStatus(), TouchStatusRight) << "stored even with no player to jump";
}

} // namespace
} // namespace gametest
