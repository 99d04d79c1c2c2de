#pragma once

#include "Classes/play/InputLayer.h"
#include "engine/scene/Sprite.h"

#include <string>

namespace engine {
class String;
}
class GameScene;
class StageLayer;

// The climber. Jumps diagonally on each steering touch, kicks off the walls, rises on its own in
// super mode, and dies on an enemy outside super mode or below the screen. Lives in the stage
// layer, whose parent is the play scene.
class PlayerSprite : public engine::Sprite {
  public:
    enum ActionTag { kActionAnimation = 1, kActionJump = 2, kActionDeathFall = 3 };
    enum FireActionTag { kFireAppear = 4, kFireDisappear = 5 };
    static constexpr int kFireTag = 1;

    static PlayerSprite* create();
    ~PlayerSprite() override;
    void update(float dt) override;
    bool init() override;

    void jumpAction(_TouchStatus status);
    void jumpAction(_TouchStatus status, float duration, engine::Vec2 offset, float height);
    void playerAnimation(_TouchStatus status);
    void fallAction(float delay, float duration);
    void fallingAnimation();
    void superAnimation();
    void superFadeOutAnimation();
    void playEffect(engine::String* name);
    void spriteRemoveFromParent(engine::Node* node);

    // The middle 40 % × 60 % of the bounding box, starting at 20 % of its height.
    [[nodiscard]] engine::Rect getCollisionBoundingBox() const;
    [[nodiscard]] engine::Sprite* getFireSprite() const;
    [[nodiscard]] bool isJumpStarting() const { return jumpStarting; }
    [[nodiscard]] bool isSuper() const { return superMode; }
    void resetKickJump() { kickJump = false; }
    void resetIsJumping() { jumpStarting = false; }
    void resetSuper() { superMode = false; }
    [[nodiscard]] float getSuperTime() const { return superTime; }
    [[nodiscard]] bool isKickJumpLocked() const { return kickJump; }

  private:
    [[nodiscard]] GameScene* gameScene() const;
    [[nodiscard]] StageLayer* stageLayer() const;
    [[nodiscard]] _TouchStatus currentTouchStatus() const;
    static void playSound(const std::string& file);

    bool kickJump = false;
    bool jumpStarting = false;
    bool superMode = false;
    float superTime = 0;
};
