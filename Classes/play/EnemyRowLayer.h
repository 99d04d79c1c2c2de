#pragma once

#include "Classes/play/EnemyObject.h"
#include "engine/scene/Layer.h"

// One row of the enemy field: seven cells across the window, each empty or holding an
// EnemyObject (tag and z = cell + 1). The row stands at x = W / 2 so cell c is centred at
// (c + 0.5) × W / 7; its y is the height of the objects' centres.
class EnemyRowLayer : public engine::Layer {
  public:
    using engine::Layer::init;
    using Type = EnemyObject::_EnemyType;
    static constexpr int cellCount = 7;

    // Null when enemies + items exceed the seven cells.
    static EnemyRowLayer* create(int enemies, int items);
    static EnemyRowLayer* create(Type c0, Type c1, Type c2, Type c3, Type c4, Type c5, Type c6);
    bool init(Type c0, Type c1, Type c2, Type c3, Type c4, Type c5, Type c6);

    // Refills the row with that many enemies and items in random cells. Counts that do not fit
    // the seven cells, or are negative, change nothing.
    void setObject(int enemies, int items);
    void setObject(Type c0, Type c1, Type c2, Type c3, Type c4, Type c5, Type c6);

    // Null for an empty cell or a column outside 0..6.
    [[nodiscard]] EnemyObject* getEnemyObject(int column) const;
    void removeEnemyObject(int column);
    // The object's boxes moved by the row's position (the field's space); zero when empty.
    [[nodiscard]] engine::Rect getEnemyBoundingBox(int column) const;
    [[nodiscard]] engine::Rect getEnemyCollisionBoundingBox(int column) const;

  private:
    void fill(const Type (&types)[cellCount]);
};
