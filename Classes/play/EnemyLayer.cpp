/*
 * Keeps a fixed set of rows going as an endless ladder. init stacks them upward from the first
 * row, and update moves each row that has dropped out of view back to the top with new contents.
 * lastRowPos links the two: it is the position of the row placed last, and each further placement
 * adds the interval to it and stores the result. Recycling reads the score from a GameScene two
 * levels up and counts it as zero without one.
 */
#include "Classes/play/EnemyLayer.h"

#include "Classes/play/EnemyRowLayer.h"
#include "Classes/play/GameScene.h"
#include "engine/base/Arc4random.h"
#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// The random bit adds zero or one with equal odds, so some score bands mix two counts: 100 points
// gives one or two enemies, 300 gives two or three. The maximum of three leaves at least four of
// the seven cells free.
int enemiesOnEnemyRow(long long score) {
    if (score < 80) {
        return 1;
    }
    if (score < 120) {
        return static_cast<int>(engine::arc4random() & 1) + 1;
    }
    if (score < 240) {
        return 2;
    }
    if (score < 600) {
        return static_cast<int>(engine::arc4random() & 1) + 2;
    }
    return 3;
}

} // namespace

EnemyLayer* EnemyLayer::create(float firstRowHeight, float interval) {
    return createAutoreleased<EnemyLayer>(&EnemyLayer::init, firstRowHeight, interval);
}

EnemyLayer::~EnemyLayer() {
    unscheduleUpdate();
}

bool EnemyLayer::init(float firstRowHeight, float interval) {
    if (!Layer::init()) {
        return false;
    }
    enemyRowLayers = Array::create();
    rowInterval = minimumRowInterval;
    setRowInterval(interval);

    const float width = Director::instance().windowSize().width;
    EnemyRowLayer* first = EnemyRowLayer::create(0, 0);
    if (!first) {
        return false;
    }
    first->setPosition(width / 2, firstRowHeight);
    addChild(first, 1, 1);
    enemyRowLayers->add(first);
    lastRowPos = first->getPosition();

    // The tag is i + 1, so even i makes the odd-tagged rows, which recycle later fills by score.
    // Odd i gets an item one time in ten; otherwise it stays empty, except that rows 11 and 13
    // hold one enemy half the time.
    for (int i = 1; i < rowCount; ++i) {
        int enemies = 0;
        int items = 0;
        if (i % 2 == 0) {
            enemies = 1;
        } else if (engine::arc4random() % 10 == 0) {
            items = 1;
        } else if (i > 9) {
            enemies = static_cast<int>(engine::arc4random() & 1);
        }
        EnemyRowLayer* row = EnemyRowLayer::create(enemies, items);
        if (!row) {
            return false;
        }
        row->setPosition(lastRowPos + Vec2{0, rowInterval});
        addChild(row, i + 1, i + 1);
        enemyRowLayers->add(row);
        lastRowPos = row->getPosition();
    }
    scheduleUpdate();
    return true;
}

// A new interval applies only to rows placed afterwards; standing rows keep their distances.
void EnemyLayer::setRowInterval(float interval) {
    rowInterval = interval < minimumRowInterval ? minimumRowInterval : interval;
}

void EnemyLayer::update(float) {
    Node* stage = getParent();
    if (!stage) {
        return;
    }
    const float base = stage->getPositionY();
    // recycle moves and refills a row without touching the array, so the iteration stays valid.
    for (Ref* object : *enemyRowLayers) {
        auto* row = static_cast<EnemyRowLayer*>(object);
        LOG_DEBUG("main", "%s base:%f, base2:%f, getMaxY()=%f", __PRETTY_FUNCTION__, base,
                  getPositionY(), row->boundingBox().maxY());
        // Rows are measured in the stage's space, where the bottom of the screen lies at -base.
        // With the stage at -1000, a row is recycled once its y is 950 or less.
        if (row->getPositionY() + 50 <= -base) {
            recycle(row);
        }
    }
}

void EnemyLayer::recycle(EnemyRowLayer* row) {
    long long score = 0;
    if (Node* stage = getParent()) {
        if (auto* scene = dynamic_cast<GameScene*>(stage->getParent())) {
            score = scene->getScore();
        }
    }
    int enemies = 0;
    int items = 0;
    // The tag never changes, so a row keeps its role for the whole game. Even tags get an item
    // about one time in twenty (1/10 times 5/10); failing that, they hold one enemy half the time
    // below 180 points and always from 180 on.
    if (row->getTag() % 2 == 1) {
        enemies = enemiesOnEnemyRow(score);
    } else if (engine::arc4random() % 10 == 0 && engine::arc4random() % 10 < 5) {
        items = 1;
    } else if (score < 180) {
        enemies = static_cast<int>(engine::arc4random() & 1);
    } else {
        enemies = 1;
    }
    row->setObject(enemies, items);
    row->setPosition(lastRowPos + Vec2{0, rowInterval});
    lastRowPos = row->getPosition();
}

EnemyRowLayer* EnemyLayer::getRowLayer(int index) const {
    if (index < 0 || index > rowCount) {
        return nullptr;
    }
    return dynamic_cast<EnemyRowLayer*>(getChildByTag(index + 1));
}

EnemyObject* EnemyLayer::getEnemyObject(int column, int row) const {
    if (column < 0 || column >= EnemyRowLayer::cellCount || row < 0 || row >= rowCount) {
        return nullptr;
    }
    EnemyRowLayer* rowLayer = getRowLayer(row);
    return rowLayer ? rowLayer->getEnemyObject(column) : nullptr;
}

// The casts drop the fraction, so a cell of (2.9, 4.2) means column 2, row 4.
EnemyObject* EnemyLayer::getEnemyObject(Vec2 cell) const {
    return getEnemyObject(static_cast<int>(cell.x), static_cast<int>(cell.y));
}

Vec2 EnemyLayer::getPosEnemyObject(int column, int row) const {
    EnemyObject* object = getEnemyObject(column, row);
    if (!object) {
        return {};
    }
    // The row needs no null check, because the object was just found through it.
    const EnemyRowLayer* rowLayer = getRowLayer(row);
    return rowLayer->getPosition() +
           Vec2{object->getPositionX(), object->boundingBox().size.height / 2};
}

Vec2 EnemyLayer::getPosEnemyObject(Vec2 cell) const {
    return getPosEnemyObject(static_cast<int>(cell.x), static_cast<int>(cell.y));
}
