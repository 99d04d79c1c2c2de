#pragma once

#include "engine/scene/Layer.h"

namespace engine {
class Sprite;
}
class EnemyLayer;
class PlayerSprite;

// The world of the play scene and its camera: ground, endless walls, drifting clouds, the enemy
// field and the player. It only moves down, so that the player's feet never rise above the
// middle of the screen; −y is the stage-space height of the screen's bottom edge.
class StageLayer : public engine::Layer {
  public:
    enum ChildTag {
        kTagGround = 1,
        kTagCloudFirst = 2,
        kTagCloudLast = 3,
        kTagLeftWallFirst = 4,
        kTagRightWallLast = 9,
        kTagEnemyLayer = 10,
        kZWave = 11,
        kTagPlayer = 12,
    };

    static StageLayer* create();
    bool init() override;
    ~StageLayer() override;
    void update(float dt) override;

    [[nodiscard]] float getGroundBasePos() const { return groundBasePos; }
    [[nodiscard]] float getGroundTopPos() const;
    [[nodiscard]] engine::Sprite* getGroundSprite() const;
    [[nodiscard]] PlayerSprite* getPlayerSprite() const;
    [[nodiscard]] EnemyLayer* getEnemyLayer() const;
    [[nodiscard]] engine::Node* getSprite(int tag) const { return getChildByTag(tag); }

    void waveAction(engine::Vec2 point, bool flipped);
    void nodeRemoveFromParentAndCleanup(engine::Node* node);

  private:
    void startCloudDrift(engine::Node* cloud);

    float groundBasePos = 0;
};
