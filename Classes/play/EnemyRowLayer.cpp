/*
 * Lays out one row's objects by cell and replaces them as a whole. Filling by counts and filling
 * by explicit types both end in fill, which empties all cells before it creates the new objects.
 * The children are the only record of the contents: a cell is looked up by its tag, and a missing
 * child means an empty cell. Object positions are relative to the row, so moving the row carries
 * them along.
 */
#include "Classes/play/EnemyRowLayer.h"

#include "engine/base/Arc4random.h"
#include "engine/scene/Director.h"

using namespace engine;

EnemyRowLayer* EnemyRowLayer::create(int enemies, int items) {
    if (enemies + items > cellCount) {
        return nullptr;
    }
    // The row starts with seven empty cells, so its first random filling takes the same path as a
    // later refill.
    EnemyRowLayer* row =
        create(EnemyObject::EnemyTypeNone, EnemyObject::EnemyTypeNone, EnemyObject::EnemyTypeNone,
               EnemyObject::EnemyTypeNone, EnemyObject::EnemyTypeNone, EnemyObject::EnemyTypeNone,
               EnemyObject::EnemyTypeNone);
    if (row) {
        row->setObject(enemies, items);
    }
    return row;
}

EnemyRowLayer* EnemyRowLayer::create(Type c0, Type c1, Type c2, Type c3, Type c4, Type c5,
                                     Type c6) {
    return createAutoreleased<EnemyRowLayer>(&EnemyRowLayer::init, c0, c1, c2, c3, c4, c5, c6);
}

bool EnemyRowLayer::init(Type c0, Type c1, Type c2, Type c3, Type c4, Type c5, Type c6) {
    if (!Layer::init()) {
        return false;
    }
    setObject(c0, c1, c2, c3, c4, c5, c6);
    return true;
}

void EnemyRowLayer::setObject(int enemies, int items) {
    // The pool below holds seven cells: more than that, or a negative count, cannot be placed.
    if (enemies < 0 || items < 0 || enemies + items > cellCount) {
        return;
    }
    // Zero is EnemyTypeNone, so cells that are not drawn below stay empty.
    Type types[cellCount] = {};
    std::vector<int> pool = {1, 2, 3, 4, 5, 6, 7};
    // Draws without replacement, so no two objects share a cell. If the first draw gives index 2,
    // it takes number 3 and fills types[2]; index 2 drawn again then finds number 4 and fills
    // types[3]. The count check above keeps the pool from running empty, which would make the
    // modulo divide by zero.
    auto place = [&](Type type) {
        const std::size_t index = engine::arc4random() % pool.size();
        types[pool[index] - 1] = type;
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
    };
    for (int i = 0; i < enemies; ++i) {
        place(EnemyObject::EnemyTypeEnemy);
    }
    for (int i = 0; i < items; ++i) {
        place(EnemyObject::EnemyTypeSuperItem);
    }
    fill(types);
}

void EnemyRowLayer::setObject(Type c0, Type c1, Type c2, Type c3, Type c4, Type c5, Type c6) {
    const Type types[cellCount] = {c0, c1, c2, c3, c4, c5, c6};
    fill(types);
}

void EnemyRowLayer::fill(const Type (&types)[cellCount]) {
    // Old objects go first, because a leftover would share its tag with the new occupant and make
    // the lookup ambiguous.
    for (int column = 0; column < cellCount; ++column) {
        removeEnemyObject(column);
    }
    const float width = Director::instance().windowSize().width;
    for (int column = 0; column < cellCount; ++column) {
        if (types[column] == EnemyObject::EnemyTypeNone) {
            continue;
        }
        EnemyObject* object = EnemyObject::createWithType(types[column]);
        if (!object) {
            continue;
        }
        object->setScale(1.0f);
        // Column 3 is the middle and sits at x = 0. In a window 700 wide the columns run from -300
        // to 300 in steps of 100, so a row standing at 350 shows column 0 at 50.
        object->setPosition(static_cast<float>(column - 3) * width / cellCount, 0);
        addChild(object, column + 1, column + 1);
    }
}

EnemyObject* EnemyRowLayer::getEnemyObject(int column) const {
    if (column < 0 || column >= cellCount) {
        return nullptr;
    }
    return dynamic_cast<EnemyObject*>(getChildByTag(column + 1));
}

void EnemyRowLayer::removeEnemyObject(int column) {
    if (EnemyObject* object = getEnemyObject(column)) {
        removeChild(object, true);
    }
}

Rect EnemyRowLayer::getEnemyBoundingBox(int column) const {
    const EnemyObject* object = getEnemyObject(column);
    if (!object) {
        return {};
    }
    Rect box = object->boundingBox();
    // Only the origin is shifted; a scale or rotation of the row would not show in the box.
    box.origin += getPosition();
    return box;
}

Rect EnemyRowLayer::getEnemyCollisionBoundingBox(int column) const {
    const EnemyObject* object = getEnemyObject(column);
    if (!object) {
        return {};
    }
    Rect box = object->getCollisionBoundingBox();
    box.origin += getPosition();
    return box;
}
