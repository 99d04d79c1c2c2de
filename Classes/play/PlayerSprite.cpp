/*
 * Moves the player with tagged actions and decides in update() what it has run into. A touch, a
 * wall or super mode calls jumpAction(), which replaces the running motion with a new arc and a
 * fall after it. Two flags are set at once and cleared by delayed callbacks: jumpStarting covers
 * the take-off, kickJump the time after a wall kick. superTime counts down in update(), and the
 * fade-out of the fire picture ends super mode. The player must sit in a StageLayer inside a
 * GameScene, since both are looked up through the parents.
 */
#include "Classes/play/PlayerSprite.h"

#include "Classes/Utils/CommonFunction.h"
#include "Classes/Utils/SoundManager.h"
#include "Classes/play/EnemyLayer.h"
#include "Classes/play/EnemyRowLayer.h"
#include "Classes/play/GameScene.h"
#include "Classes/play/StageLayer.h"
#include "engine/actions/Actions.h"
#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/base/String.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Director.h"

#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

constexpr float standardJumpDuration = 0.9f;
constexpr float standardJumpWidth = 80;
constexpr float standardJumpHeight = 100;
// Pickups add up: a second item taken with 2 seconds left makes 5.
constexpr float superSecondsPerItem = 3;

float windowHeight() {
    return Director::instance().windowSize().height;
}

} // namespace

PlayerSprite* PlayerSprite::create() {
    return createAutoreleased(&PlayerSprite::init);
}

PlayerSprite::~PlayerSprite() {
    unscheduleUpdate();
}

bool PlayerSprite::init() {
    // Without its picture there is no player (the frame cache logs the missing name).
    SpriteFrame* body = SpriteFrameCache::instance().frame("main_player_1.png");
    if (!body || !initWithSpriteFrame(body)) {
        return false;
    }
    kickJump = false;
    jumpStarting = false;
    superMode = false;
    superTime = 0;

    // The fire is placed by the size of main_player_1.png, before the standing picture replaces it
    // below.
    if (Sprite* fire = CommonFunction::createSprite("main_player_back.png")) {
        const Size size = getContentSize();
        fire->setPosition(0.5f * size.width, 0.575f * size.height);
        fire->setVisible(false);
        ScaleBy* pulse = ScaleBy::create(0.5f, 1.5f);
        // Growing by 1.5 and then reversing brings the scale back to its start, so the endless
        // loop does not drift.
        fire->runAction(RepeatForever::create(Sequence::create({pulse, pulse->reversed()})));
        addChild(fire, -1, kFireTag);
    }
    if (SpriteFrame* standing = SpriteFrameCache::instance().frame("main_player_0.png")) {
        setSpriteFrame(standing);
    }
    scheduleUpdate();
    return true;
}

GameScene* PlayerSprite::gameScene() const {
    Node* parent = getParent();
    return parent ? dynamic_cast<GameScene*>(parent->getParent()) : nullptr;
}

StageLayer* PlayerSprite::stageLayer() const {
    return dynamic_cast<StageLayer*>(getParent());
}

// Gives TouchStatusNone while the player is not yet under a scene that has an input layer.
_TouchStatus PlayerSprite::currentTouchStatus() const {
    GameScene* scene = gameScene();
    InputLayer* input = scene ? scene->getInputLayer() : nullptr;
    return input ? input->getTouchStatus() : TouchStatusNone;
}

void PlayerSprite::playSound(const std::string& file) {
    SoundManager::getInstance()->playSound(file, false, 1.0f, 0.0f, 1.0f);
}

Sprite* PlayerSprite::getFireSprite() const {
    return dynamic_cast<Sprite*>(getChildByTag(kFireTag));
}

Rect PlayerSprite::getCollisionBoundingBox() const {
    const Rect box = boundingBox();
    return {box.minX() + 0.3f * box.size.width, box.minY() + 0.2f * box.size.height,
            0.4f * box.size.width, 0.6f * box.size.height};
}

void PlayerSprite::jumpAction(_TouchStatus status) {
    // Every status other than TouchStatusLeft, TouchStatusNone included, moves to the right.
    const float dx = status == TouchStatusLeft ? -standardJumpWidth : standardJumpWidth;
    jumpAction(status, standardJumpDuration, {dx, 0}, standardJumpHeight);
}

void PlayerSprite::jumpAction(_TouchStatus status, float duration, Vec2 offset, float height) {
    // After a wall kick, touches and super mode cannot start another jump until resetKickJump()
    // has run.
    if (kickJump) {
        return;
    }
    // After the arc the player keeps falling straight down, 1.5 times as fast as the arc's
    // mean speed, for one screen height unless something stops it.
    const float arcLength = std::sqrt(offset.x * 0.5f * offset.x * 0.5f + height * height);
    // arcLength covers one half of the arc, taken as a straight line to the peak. The standard
    // jump gives sqrt(40² + 100²) ≈ 107.7, so the fall speed is 1.5 × 215.4 / 0.9 ≈ 359 per
    // second, and a window 480 high is crossed in about 1.34 s. The duration must not be 0.
    const float fallSpeed = 1.5f * (2 * arcLength) / duration;
    const float screenHeight = windowHeight();
    const float fallTime = screenHeight / fallSpeed;

    // The spawn lasts as long as its longest part, so the fall starts when the arc ends, while the
    // short inner sequence clears jumpStarting after a tenth of it, 0.09 s for the standard jump.
    Action* motion = Sequence::create(
        {Spawn::create({JumpBy::create(duration, offset, height, 1),
                        Sequence::create({Delay::create(0.1f * duration),
                                          CallFunction::create([this] { resetIsJumping(); })})}),
         MoveBy::create(fallTime, {0, -screenHeight})});
    motion->setTag(kActionJump);

    if (!superMode) {
        playSound("SE_Jump.mp3");
    }
    // Set before the motion runs, because at take-off the feet are still at ground level and the
    // landing check in update() would stop the jump at once.
    jumpStarting = true;
    // Releases kickJump at half the jump, 0.45 s for the standard one. It runs apart from the
    // motion and has no tag, so replacing the motion does not cancel it.
    runAction(Sequence::create(
        {Delay::create(0.5f * duration), CallFunction::create([this] { resetKickJump(); })}));
    // Must come before runAction(motion), since the old and the new motion share this tag.
    stopActionByTag(kActionJump);
    runAction(motion);
    setFlippedX(status == TouchStatusRight);
    playerAnimation(status);
    if (Sprite* fire = getFireSprite()) {
        fire->setRotation(status == TouchStatusRight ? 20.0f : -20.0f);
    }
}

// Ten frames of 0.07 s make 0.7 s: picture 1 is held for the first 0.42 s, then pictures 2 to 5
// follow.
void PlayerSprite::playerAnimation(_TouchStatus status) {
    static constexpr int indices[] = {1, 1, 1, 1, 1, 1, 2, 3, 4, 5};
    std::vector<SpriteFrame*> frames;
    for (int index : indices) {
        frames.push_back(SpriteFrameCache::instance().frame(
            CommonFunction::numberedFrameName("main_player_%d.png", index)));
    }
    Action* animation = Animate::create(Animation::create(frames, 0.7f / 10, 1), false);
    animation->setTag(kActionAnimation);

    // The wave appears at the trailing foot, a tenth in from the left edge on a jump to the right
    // and from the right edge on a jump to the left. The box is in stage space, which is why the
    // stage and not the player owns the wave.
    const Rect box = boundingBox();
    const bool right = status == TouchStatusRight;
    const Vec2 foot{box.minX() + (right ? 0.1f : 0.9f) * box.size.width,
                    box.minY() + 0.1f * box.size.height};
    if (StageLayer* stage = stageLayer()) {
        stage->waveAction(foot, right);
    }
    stopActionByTag(kActionAnimation);
    runAction(animation);
}

// Drops the current jump, so the player hangs still for the delay and then sinks one window
// height. An enemy hit uses 0.5 and 0.8: the fall starts after half a second and ends 1.3 s after
// the hit. The sound waits for the same delay in a sequence of its own.
void PlayerSprite::fallAction(float delay, float duration) {
    stopAllActions();
    // The call holds the name for as long as it lives, whether or not the fall gets that far.
    RefPtr<String> sound(String::create("SE_Fall.mp3"));
    runAction(Sequence::create(
        {Delay::create(delay), CallFunction::create([this, sound] { playEffect(sound.get()); })}));
    Action* fall =
        Sequence::create({Delay::create(delay), MoveBy::create(duration, {0, -windowHeight()})});
    fall->setTag(kActionDeathFall);
    runAction(fall);
    fallingAnimation();
}

void PlayerSprite::fallingAnimation() {
    std::vector<SpriteFrame*> frames;
    for (int index = 1; index <= 2; ++index) {
        frames.push_back(SpriteFrameCache::instance().frame(
            CommonFunction::numberedFrameName("main_player_die_%d.png", index)));
    }
    Action* falling =
        RepeatForever::create(Animate::create(Animation::create(frames, 0.1f, 1), false));
    falling->setTag(kActionAnimation);
    stopActionByTag(kActionAnimation);
    runAction(falling);
}

void PlayerSprite::superAnimation() {
    Sprite* fire = getFireSprite();
    // Only a pickup with no time left fades the fire in; one taken earlier just extends superTime.
    if (superTime <= 0 && fire) {
        fire->stopActionByTag(kFireAppear);
        // Stopping a fade-out also cancels the resetSuper() at its end, so an item taken during
        // that half second keeps super mode on.
        fire->stopActionByTag(kFireDisappear);
        Action* appear = Sequence::create({Show::create(), FadeIn::create(0.5f)});
        appear->setTag(kFireAppear);
        fire->runAction(appear);
    }
    superTime += superSecondsPerItem;
}

// superMode stays true until the fade has finished, so enemies are still knocked away for that
// half second, though the automatic jumps have already stopped.
void PlayerSprite::superFadeOutAnimation() {
    Sprite* fire = getFireSprite();
    if (superTime > 0 || !fire) {
        return;
    }
    fire->stopActionByTag(kFireDisappear);
    Action* disappear = Sequence::create(
        {FadeOut::create(0.5f), Hide::create(), CallFunction::create([this] { resetSuper(); })});
    disappear->setTag(kFireDisappear);
    fire->runAction(disappear);
}

void PlayerSprite::playEffect(String* name) {
    if (name) {
        playSound(name->value());
    }
}

void PlayerSprite::spriteRemoveFromParent(Node* node) {
    if (node) {
        node->removeFromParentAndCleanup(true);
    }
}

// The checks run in a fixed order, and the first two return: below the screen, landed, super time,
// enemies and items, walls. All use the box measured at the start of the frame.
void PlayerSprite::update(float dt) {
    GameScene* scene = gameScene();
    if (!scene || !scene->getIsGameStart() || scene->getIsGameOver()) {
        return;
    }
    StageLayer* stage = stageLayer();
    const Rect box = boundingBox();
    LOG_DEBUG("main", "%s pos:%f", __PRETTY_FUNCTION__, box.maxY());

    // The stage moves down as the player climbs, so a stage at y = -300 has the screen's bottom
    // edge at 300 in the player's coordinates.
    const float screenBottom = stage ? -stage->getPositionY() : 0;
    if (box.maxY() <= screenBottom) {
        scene->gameEnd(false);
        return;
    }
    // Standing on the ground passes this test in each frame, so super time, enemies and walls are
    // looked at only in the air.
    if (!jumpStarting && stage && box.minY() <= stage->getGroundBasePos()) {
        stopAllActions();
        CommonFunction::setNodeFrameName(this, "main_player_0.png");
        jumpStarting = false;
        return;
    }
    if (superMode && superTime > 0) {
        superTime -= dt;
        if (superTime <= 0) {
            // Set to exactly 0 first, because superFadeOutAnimation() refuses to run while time is
            // left.
            superTime = 0;
            superFadeOutAnimation();
        } else if (!jumpStarting) {
            jumpAction(currentTouchStatus());
        }
    }

    int type = EnemyObject::EnemyTypeNone;
    EnemyObject* found = nullptr;
    EnemyLayer* enemies = stage ? stage->getEnemyLayer() : nullptr;
    if (enemies && enemies->getEnemyRowLayers()) {
        const Rect hitBox = getCollisionBoundingBox();
        for (Ref* object : *enemies->getEnemyRowLayers()) {
            auto* row = static_cast<EnemyRowLayer*>(object);
            for (int column = 0; column < EnemyRowLayer::cellCount; ++column) {
                if (!row->getEnemyCollisionBoundingBox(column).intersectsRect(hitBox)) {
                    continue;
                }
                if (EnemyObject* cell = row->getEnemyObject(column)) {
                    type = cell->getEnemyType();
                    found = cell;
                    if (cell->isSuperObject()) {
                        found = nullptr; // removed below: nothing may point at it
                        row->removeEnemyObject(column);
                    }
                }
                // Only the first column whose box overlaps counts in a row. If that cell is empty
                // the type stays EnemyTypeNone and the search goes on with the next row.
                break;
            }
            if (type != EnemyObject::EnemyTypeNone) {
                break;
            }
        }
    }

    const float screenHeight = windowHeight();
    // In super mode the enemy is thrown up and out toward the side last steered to, and leaves its
    // parent after half a second.
    if (type == EnemyObject::EnemyTypeEnemy && superMode) {
        const float dx = currentTouchStatus() == TouchStatusRight ? screenHeight : -screenHeight;
        found->runAction(Sequence::create(
            {MoveBy::create(0.5f, {dx, screenHeight}),
             CallFunction::create([this](Node* target) { spriteRemoveFromParent(target); })}));
    } else if (type == EnemyObject::EnemyTypeEnemy) {
        playSound("SE_Biribiri.mp3");
        fallAction(0.5f, 0.8f);
        scene->gameEnd(false);
    } else if (type == EnemyObject::EnemyTypeSuperItem) {
        playSound("SE_SpecialJump.mp3");
        superMode = true;
        superAnimation();
    }

    // Kicks off the window edges x = 0 and x = width, but not in a frame that hit something.
    // kickJump is set after jumpAction(), which would otherwise return without jumping.
    if (type == EnemyObject::EnemyTypeNone && !kickJump) {
        const float width = Director::instance().windowSize().width;
        if (box.minX() <= 0) {
            jumpAction(TouchStatusRight);
            kickJump = true;
        } else if (box.maxX() >= width) {
            jumpAction(TouchStatusLeft);
            kickJump = true;
        }
    }
}
