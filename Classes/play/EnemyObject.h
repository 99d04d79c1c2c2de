#pragma once

#include "engine/scene/Node.h"

namespace engine {
class Array;
class Sprite;
} // namespace engine

// One occupant of a cell of an enemy row: an enemy or a super item, with a two-frame idle
// animation on its body sprite.
class EnemyObject : public engine::Node {
  public:
    // NOLINTNEXTLINE(bugprone-reserved-identifier): the game's code names this enum
    enum _EnemyType : int { EnemyTypeNone = 0, EnemyTypeEnemy = 1, EnemyTypeSuperItem = 2 };

    static EnemyObject* createWithType(_EnemyType type);
    bool initWithType(_EnemyType type);

    [[nodiscard]] _EnemyType getEnemyType() const { return enemyType; }
    [[nodiscard]] bool isSuperObject() const { return enemyType == EnemyTypeSuperItem; }
    // The body sprite (tag 1), or null.
    [[nodiscard]] engine::Sprite* getEnemyObject() const;
    // A new array of the two frame names (engine strings) of the type.
    static engine::Array* getFrameNames(_EnemyType type);
    void setBaseAnimation();

    // Centred on the node's position with the body's size; the node's own scale is not applied.
    [[nodiscard]] engine::Rect boundingBox() const override;
    // The middle 60 % of the bounding box in each direction.
    [[nodiscard]] engine::Rect getCollisionBoundingBox() const;

  private:
    _EnemyType enemyType = EnemyTypeNone;
};
