#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "tests/game/PlayFixture.h"

using namespace engine;

namespace gametest {
namespace {

class PlayerSpriteTest : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        startScene();
        emptyRows();
    }
    // Standing on the ground the player only lands each frame (the landing check ends the
    // frame's rules), so the fixtures hold it one unit above the ground.
    void start() {
        scene->gameStart();
        hover();
        frames();
    }
    void hover() { player->setPositionY(stage->getGroundBasePos() + 1); }
};

TEST_F(PlayerSpriteTest, IsPlacedOnTheGroundWithItsHitBox) {
    EXPECT_FLOAT_EQ(player->getScale(), 0.8f);
    EXPECT_FLOAT_EQ(player->getPositionY(), stage->getGroundBasePos());
    EXPECT_FLOAT_EQ(stage->getGroundBasePos(), 54);
    const Rect box = player->boundingBox(); // 40 x 44.8
    const Rect hit = player->getCollisionBoundingBox();
    EXPECT_FLOAT_EQ(hit.minX(), box.minX() + 12);
    EXPECT_FLOAT_EQ(hit.minY(), box.minY() + 0.2f * box.size.height);
    EXPECT_FLOAT_EQ(hit.size.width, 16);
    EXPECT_FLOAT_EQ(hit.size.height, 0.6f * box.size.height);
    EXPECT_FALSE(player->getFireSprite()->isVisible());
}

TEST_F(PlayerSpriteTest, NothingHappensBeforeTheStartOrAfterTheEnd) {
    putUnderPlayer(enemy);
    hover();
    player->setPositionX(20); // touching the left wall
    frames(5);
    EXPECT_FALSE(scene->getIsGameOver());
    EXPECT_EQ(jumpSounds(), 0) << "no wall kick before the start";

    scene->gameStart();
    scene->setIsGameOver(true);
    frames(5);
    EXPECT_EQ(jumpSounds(), 0) << "no wall kick after the end";
    EXPECT_EQ(audio->count("playEffect SE_Biribiri.mp3"), 0);
}

TEST_F(PlayerSpriteTest, EnemyKillsAndEndsTheGame) {
    start();
    putUnderPlayer(enemy);
    frames();
    EXPECT_EQ(audio->count("playEffect SE_Biribiri.mp3"), 1);
    EXPECT_TRUE(scene->getIsGameOver());
    EXPECT_NE(player->getActionByTag(PlayerSprite::kActionDeathFall), nullptr);
    seconds(0.5f);
    EXPECT_EQ(audio->count("playEffect SE_Fall.mp3"), 1) << "the fall sound after 0.5 s";
    seconds(2.0f);
    EXPECT_EQ(traceLines("\"ev\":\"replace\",\"name\":\"ClearLayer\"").size(), 1u);
}

TEST_F(PlayerSpriteTest, DeathFallCutShortLeavesNothingAlive) {
    // The play scene torn down before the fall's sound: what the fall holds goes with it.
    Director::instance().resetForTests();
    AutoreleasePool::instance().drain();
    const std::size_t before = Ref::liveCount();
    useDevice({1080, 1920});
    startScene();
    emptyRows();
    start();
    putUnderPlayer(enemy);
    frames();
    ASSERT_NE(player->getActionByTag(PlayerSprite::kActionDeathFall), nullptr);
    seconds(0.25f);
    Director::instance().resetForTests();
    AutoreleasePool::instance().drain();
    EXPECT_EQ(audio->count("playEffect SE_Fall.mp3"), 0) << "cut short before the sound";
    EXPECT_EQ(Ref::liveCount(), before);
}

TEST_F(PlayerSpriteTest, SuperItemIsTakenAtOnceAndAnotherExtendsIt) {
    start();
    putUnderPlayer(item);
    frames();
    EXPECT_TRUE(player->isSuper());
    EXPECT_FLOAT_EQ(player->getSuperTime(), 3.0f);
    EXPECT_EQ(enemies->getRowLayer(0)->getEnemyObject(3), nullptr) << "removed in the same frame";
    EXPECT_EQ(audio->count("playEffect SE_SpecialJump.mp3"), 1);
    Sprite* fire = player->getFireSprite();
    Action* appear = fire->getActionByTag(PlayerSprite::kFireAppear);
    ASSERT_NE(appear, nullptr);

    // The next frame starts an auto-jump (silent in super mode) before the player moves, so a
    // second item there is taken too and adds 3 s without restarting the fire.
    putUnderPlayer(item);
    frames();
    EXPECT_NEAR(player->getSuperTime(), 6.0f - 1.0f / 60, 1e-4);
    EXPECT_EQ(fire->getActionByTag(PlayerSprite::kFireAppear), appear);
    EXPECT_EQ(jumpSounds(), 0) << "jumps in super mode are silent";
    seconds(0.6f);
    EXPECT_TRUE(fire->isVisible());
}

TEST_F(PlayerSpriteTest, EnemyInSuperModeIsKnockedAway) {
    start();
    putUnderPlayer(item);
    frames();
    ASSERT_TRUE(player->isSuper());
    putUnderPlayer(enemy);
    EnemyObject* target = enemies->getRowLayer(0)->getEnemyObject(3);
    target->retain();
    const float x = target->getPositionX();
    frames(3);
    EXPECT_FALSE(scene->getIsGameOver());
    EXPECT_EQ(audio->count("playEffect SE_Biribiri.mp3"), 0);
    // Flies off up and to the left (the last touch was not to the right).
    EXPECT_LT(target->getPositionX(), x);
    EXPECT_GT(target->getPositionY(), 0);
    seconds(0.6f);
    EXPECT_EQ(target->getParent(), nullptr) << "removed when the knock-away ends";
    target->release();
}

TEST_F(PlayerSpriteTest, SuperModeEndsWithAFadeOut) {
    start();
    putUnderPlayer(item);
    frames();
    emptyRows();
    frames(181); // 3 s counted down in float steps, plus one for rounding
    EXPECT_FLOAT_EQ(player->getSuperTime(), 0);
    EXPECT_TRUE(player->isSuper()) << "still super during the 0.5 s fade-out";
    seconds(0.6f);
    EXPECT_FALSE(player->isSuper());
    EXPECT_FALSE(player->getFireSprite()->isVisible());
}

TEST_F(PlayerSpriteTest, WallKickLocksTouchesUntilItsClear) {
    start();
    player->setPositionX(20); // the box's left edge is on the wall
    frames();
    EXPECT_EQ(jumpSounds(), 1) << "kicked off the left wall";
    EXPECT_TRUE(player->isKickJumpLocked());
    EXPECT_TRUE(player->isFlippedX()) << "the kick goes right";
    tap({300, 100});
    EXPECT_EQ(jumpSounds(), 1) << "a touch during the lock does not jump";
    seconds(0.45f);
    EXPECT_FALSE(player->isKickJumpLocked());
    tap({10, 100});
    EXPECT_EQ(jumpSounds(), 2);
}

TEST_F(PlayerSpriteTest, RightWallKicksLeft) {
    start();
    player->setPositionX(300); // right edge at the window's width
    frames();
    EXPECT_EQ(jumpSounds(), 1);
    EXPECT_FALSE(player->isFlippedX());
}

TEST_F(PlayerSpriteTest, FallingBelowTheScreenEndsTheGameSilently) {
    start();
    stage->setPositionY(-200); // the screen's bottom is 200, above the player's top
    frames();
    EXPECT_TRUE(scene->getIsGameOver());
    EXPECT_EQ(audio->count("playEffect SE_Biribiri.mp3"), 0);
    EXPECT_EQ(player->getActionByTag(PlayerSprite::kActionDeathFall), nullptr);
}

TEST_F(PlayerSpriteTest, JumpLandsBackOnTheGround) {
    start();
    tap({100, 100});
    frames(5); // past the first tenth of the jump: no landing although the feet start low
    EXPECT_GT(player->getPositionY(), stage->getGroundBasePos());
    EXPECT_NE(player->getActionByTag(PlayerSprite::kActionJump), nullptr);
    seconds(1.0f);
    EXPECT_EQ(player->getActionByTag(PlayerSprite::kActionJump), nullptr) << "stopped on landing";
    EXPECT_EQ(player->displayedFrameName(), "main_player_0.png");
}

TEST_F(PlayerSpriteTest, JumpsFromTheGroundLandExactlyOnTheStandingLine) {
    scene->gameStart();
    frames();
    const float ground = stage->getGroundBasePos();
    ASSERT_EQ(player->getPosition(), (Vec2{160, ground}));
    struct Jump {
        Vec2 touch;
        float landingX;
    };
    const Jump jumps[] = {{{300, 100}, 240}, {{20, 100}, 160}, {{20, 100}, 80}, {{300, 100}, 160}};
    for (const Jump& jump : jumps) {
        const Vec2 from = player->getPosition();
        const float dx = jump.landingX - from.x;
        tap(jump.touch);
        // The arc: fraction t of the 0.9 s jump puts the feet at (dx t, 100 4t(1 - t)).
        for (int frame = 2; frame <= 45; ++frame) {
            const float t = static_cast<float>(frame) / 54;
            EXPECT_NEAR(player->getPositionX(), from.x + dx * t, 1e-3f) << "frame " << frame;
            EXPECT_NEAR(player->getPositionY(), ground + 400 * t * (1 - t), 1e-3f)
                << "frame " << frame;
            frames();
        }
        seconds(0.5f);
        EXPECT_EQ(player->getActionByTag(PlayerSprite::kActionJump), nullptr) << "landed";
        EXPECT_EQ(player->getPositionX(), jump.landingX);
        EXPECT_EQ(player->getPositionY(), ground)
            << "the feet are on the standing line, " << ground - player->getPositionY() << " below";
    }
    seconds(2);
    EXPECT_EQ(player->getPosition(), (Vec2{160, ground})) << "and stay there";
}

} // namespace
} // namespace gametest
