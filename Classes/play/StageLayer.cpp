/*
 * Builds the play world in init() and keeps it endless in update() with a fixed set of sprites.
 * Each frame the layer first follows the player by moving down, then clouds and wall segments that
 * have dropped below the new bottom edge are lifted back above the others. Children are found by
 * tag, and the clouds and walls are looped over by tag range, so the ranges in the header must
 * match what init() creates. The player calls waveAction() for the puff at each take-off.
 */
#include "Classes/play/StageLayer.h"

#include "Classes/Utils/CommonFunction.h"
#include "Classes/play/EnemyLayer.h"
#include "Classes/play/GameScene.h"
#include "Classes/play/PlayerSprite.h"
#include "engine/actions/Actions.h"
#include "engine/base/Arc4random.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <cstdio>

using namespace engine;

namespace {

constexpr float firstRowInterval = 95;
// The tags kTagLeftWallFirst to kTagRightWallLast leave room for exactly three per side, so a
// change here needs a change there.
constexpr int wallSegmentsPerSide = 3;

} // namespace

StageLayer* StageLayer::create() {
    return createAutoreleased(&StageLayer::init);
}

StageLayer::~StageLayer() {
    unscheduleUpdate();
}

bool StageLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    const Size window = Director::instance().windowSize();

    if (Sprite* ground = CommonFunction::createSprite("main_back_ground.png")) {
        ground->setAnchorPoint({0.5f, 0});
        ground->setPosition(window.width * 0.5f, 0);
        addChild(ground, kTagGround, kTagGround);
        // Feet and walls start at three quarters of the ground picture's height: 150 for a picture
        // 200 high. The anchor and position must be set before, because maxY() depends on them.
        // Without the picture the value stays 0.
        groundBasePos = 0.75f * ground->boundingBox().maxY();
    }

    for (int i = 0; i < 2; ++i) {
        Sprite* cloud = CommonFunction::createSprite("main_cloud_a_1.png");
        if (!cloud) {
            continue;
        }
        // r runs from 0 to 4, so a cloud starts between the left edge and 0.8 of the width, one or
        // two window heights up and thus above the first view.
        const auto r = static_cast<float>(engine::arc4random() % 5);
        cloud->setAnchorPoint({0.5f, 0});
        cloud->setPosition(0.2f * window.width * r, window.height * static_cast<float>(i + 1));
        addChild(cloud, kTagCloudFirst + i, kTagCloudFirst + i);
        startCloudDrift(cloud);
    }

    if (PlayerSprite* player = PlayerSprite::create()) {
        player->setScale(0.8f);
        player->setAnchorPoint({0.5f, 0});
        const Sprite* ground = getGroundSprite();
        const float x = ground ? ground->boundingBox().midX() : window.width * 0.5f;
        player->setPosition(x, groundBasePos);
        addChild(player, kTagPlayer, kTagPlayer);
    }

    // The enemy field is measured from the top of the ground picture, not from groundBasePos where
    // the player stands.
    if (EnemyLayer* enemies = EnemyLayer::create(getGroundTopPos(), firstRowInterval)) {
        addChild(enemies, kTagEnemyLayer, kTagEnemyLayer);
    }

    for (int side = 0; side < 2; ++side) {
        char name[32];
        std::snprintf(name, sizeof name, "main_wall_%d.png", side + 1);
        for (int k = 0; k < wallSegmentsPerSide; ++k) {
            Sprite* wall = CommonFunction::createSprite(name);
            if (!wall) {
                continue;
            }
            const float height = wall->boundingBox().size.height;
            wall->setAnchorPoint({side == 0 ? 0.0f : 1.0f, 0});
            // Segments overlap by 1 so that no gap shows: with a height of 400 they start at 0,
            // 399 and 798 above groundBasePos.
            wall->setPosition(side == 0 ? 0 : window.width,
                              groundBasePos + (height - 1) * static_cast<float>(k));
            // Left segments get tags 4 to 6 and right ones 7 to 9.
            const int tag = kTagLeftWallFirst + side * wallSegmentsPerSide + k;
            addChild(wall, tag, tag);
        }
    }
    scheduleUpdate();
    return true;
}

// After the first crossing each one runs from just off the left edge to just off the right: with a
// window of 320 and a cloud of 100, from x = -50 to 370. The height is fixed when the action is
// built, so a cloud that has been moved up needs a new drift, or Place would pull it back down.
void StageLayer::startCloudDrift(Node* cloud) {
    const float width = Director::instance().windowSize().width;
    const float cloudWidth = cloud->boundingBox().size.width;
    const float y = cloud->getPositionY();
    cloud->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(10.0f, {width + cloudWidth, 0}),
                          Place::create({-0.5f * cloudWidth, y}), Delay::create(1.0f)})));
}

void StageLayer::update(float) {
    const Size window = Director::instance().windowSize();
    const float screenWidth = window.width;
    const float screenHeight = window.height;
    PlayerSprite* player = getPlayerSprite();
    if (player) {
        // Distance of the feet above mid-screen, in stage space. With a window 480 high and the
        // layer at -100, the middle is at 340; feet at 360 give 20 and the layer goes to -120. A
        // negative distance is ignored, so a fall does not scroll the view back.
        const float above = player->getPositionY() - (screenHeight * 0.5f - getPositionY());
        LOG_DEBUG("main", "%s 差分:%f", __PRETTY_FUNCTION__, above);
        if (above > 0) {
            setPositionY(getPositionY() - above);
        }
    }
    const float screenBottom = -getPositionY();

    long long score = 0;
    if (auto* scene = dynamic_cast<GameScene*>(getParent())) {
        score = scene->getScore();
    }
    for (int tag = kTagCloudFirst; tag <= kTagCloudLast; ++tag) {
        Node* cloud = getChildByTag(tag);
        if (!cloud || cloud->boundingBox().maxY() > screenBottom) {
            continue;
        }
        // Two window heights for two clouds keeps them one window apart.
        cloud->setPositionY(cloud->getPositionY() + 2 * screenHeight);
        cloud->stopAllActions();
        // Climbing recycles a cloud every few seconds, before its crossing ends and puts it
        // back on the left; one that has left on the right starts its next crossing there.
        const Rect box = cloud->boundingBox();
        if (box.minX() >= screenWidth) {
            cloud->setPositionX(-0.5f * box.size.width);
        }
        startCloudDrift(cloud);
        // The picture changes only when a cloud is recycled, so clouds in view keep theirs as the
        // score passes 1000.
        if (score > 1000) {
            CommonFunction::setNodeFrameName(cloud, "main_cloud_a_2.png");
        }
    }
    for (int tag = kTagLeftWallFirst; tag <= kTagRightWallLast; ++tag) {
        Node* wall = getChildByTag(tag);
        if (!wall) {
            continue;
        }
        const Rect box = wall->boundingBox();
        if (box.maxY() <= screenBottom) {
            // Lifts the segment over the other two with the same overlap of 1: a height of 400
            // moves it up by 3 × 399 = 1197.
            wall->setPositionY(wall->getPositionY() +
                               (box.size.height - 1) * static_cast<float>(wallSegmentsPerSide));
        }
    }
}

float StageLayer::getGroundTopPos() const {
    const Sprite* ground = getGroundSprite();
    return ground ? ground->boundingBox().maxY() : 0;
}

Sprite* StageLayer::getGroundSprite() const {
    return dynamic_cast<Sprite*>(getChildByTag(kTagGround));
}

PlayerSprite* StageLayer::getPlayerSprite() const {
    return dynamic_cast<PlayerSprite*>(getChildByTag(kTagPlayer));
}

EnemyLayer* StageLayer::getEnemyLayer() const {
    return dynamic_cast<EnemyLayer*>(getChildByTag(kTagEnemyLayer));
}

void StageLayer::waveAction(Vec2 point, bool flipped) {
    Sprite* wave = CommonFunction::createSprite("main_player_wave.png");
    if (!wave) {
        return;
    }
    wave->setScale(0.5f);
    wave->setPosition(point);
    wave->setFlippedX(flipped);
    // This order lies between the enemy layer's 10 and the player's 12.
    addChild(wave, kZWave);
    // The puff grows for 0.125 s, holds as long, shrinks for 0.25 s and removes itself after half
    // a second in all.
    wave->runAction(Sequence::create(
        {Spawn::create({FadeIn::create(0.125f), ScaleTo::create(0.125f, 1.0f)}),
         Delay::create(0.125f),
         Spawn::create({FadeOut::create(0.25f), ScaleTo::create(0.25f, 0.5f)}),
         CallFunction::create([this](Node* target) { nodeRemoveFromParentAndCleanup(target); })}));
}

void StageLayer::nodeRemoveFromParentAndCleanup(Node* node) {
    if (node) {
        node->removeFromParentAndCleanup(true);
    }
}
