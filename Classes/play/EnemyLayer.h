#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"

namespace engine {
class Array;
}
class EnemyObject;
class EnemyRowLayer;

// The ladder of fifteen rows above the ground. A row that has scrolled 50 units below the screen
// moves to the top and is refilled, with more enemies as the score grows. The layer stays at
// (0, 0), so its space is the stage layer's.
class EnemyLayer : public engine::Layer {
  public:
    using engine::Layer::init;
    static constexpr int rowCount = 15;
    static constexpr float minimumRowInterval = 50;

    static EnemyLayer* create(float firstRowHeight, float rowInterval);
    bool init(float firstRowHeight, float rowInterval);
    ~EnemyLayer() override;

    void update(float dt) override;

    // All rows in creation order (tags 1 to 15); recycling never reorders it.
    [[nodiscard]] engine::Array* getEnemyRowLayers() const { return enemyRowLayers.get(); }
    [[nodiscard]] float getRowInterval() const { return rowInterval; }
    void setRowInterval(float interval);
    // The row with tag index + 1, or null.
    [[nodiscard]] EnemyRowLayer* getRowLayer(int index) const;
    [[nodiscard]] EnemyObject* getEnemyObject(int column, int row) const;
    [[nodiscard]] EnemyObject* getEnemyObject(engine::Vec2 cell) const;
    // Top centre of the cell's object in the field's space; (0, 0) for an empty cell.
    [[nodiscard]] engine::Vec2 getPosEnemyObject(int column, int row) const;
    [[nodiscard]] engine::Vec2 getPosEnemyObject(engine::Vec2 cell) const;

  private:
    void recycle(EnemyRowLayer* row);

    engine::RefPtr<engine::Array> enemyRowLayers;
    engine::Vec2 lastRowPos;
    float rowInterval = minimumRowInterval;
};
