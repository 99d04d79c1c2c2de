/*
 * Checks how rows of enemies and items are placed, filled and recycled as the stage moves down. A
 * row 50 or more below the screen is put above the highest one on the next frame and filled anew
 * for the current score. The tests trigger this by moving the stage or a row and then running a
 * frame. Filling is random, so they repeat it and compare the set of outcomes seen.
 */
#include "engine/scene/Director.h"
#include "tests/game/PlayFixture.h"

#include <set>

using namespace engine;

namespace gametest {
namespace {

// An empty cell yields null and counts as neither type.
int countOf(const EnemyRowLayer* row, EnemyObject::_EnemyType type) {
    int count = 0;
    for (int column = 0; column < EnemyRowLayer::cellCount; ++column) {
        const EnemyObject* object = row->getEnemyObject(column);
        count += object && object->getEnemyType() == type ? 1 : 0;
    }
    return count;
}

class EnemyFieldTest : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        startScene();
    }
    // Drops the row far below the screen so the next frame recycles it.
    void recycle(EnemyRowLayer* row) {
        // Moving the row and not the stage leaves the other rows where they are, so one row can be
        // refilled as often as a test needs.
        row->setPositionY(-1000);
        frames();
    }
};

TEST_F(EnemyFieldTest, FifteenRowsStandAboveTheGround) {
    ASSERT_EQ(enemies->getEnemyRowLayers()->count(), 15u);
    for (int index = 0; index < 15; ++index) {
        EnemyRowLayer* row = enemies->getRowLayer(index);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getTag(), index + 1);
        // Rows are 95 apart from 72 upwards, so row 14 stands at 72 + 14 * 95 = 1402.
        EXPECT_FLOAT_EQ(row->getPositionY(), 72 + 95.0f * static_cast<float>(index));
        EXPECT_FLOAT_EQ(row->getPositionX(), 160);
        const int things = countOf(row, enemy) + countOf(row, item);
        // At score 0 the even indexes above 0, which carry odd tags, hold exactly one enemy. The
        // odd indexes may stay empty or hold one enemy or one item.
        if (index == 0) {
            EXPECT_EQ(things, 0) << "the first row is empty";
        } else if (index % 2 == 0) {
            EXPECT_EQ(countOf(row, enemy), 1) << "row tag " << index + 1;
        } else {
            EXPECT_LE(things, 1) << "row tag " << index + 1;
        }
    }
    // Indexes just outside the field give null: rows run from 0 to 14 and columns from 0 to 6.
    EXPECT_EQ(enemies->getRowLayer(15), nullptr);
    EXPECT_EQ(enemies->getRowLayer(-1), nullptr);
    EXPECT_EQ(enemies->getEnemyObject(7, 0), nullptr);
    EXPECT_EQ(enemies->getEnemyObject(0, 15), nullptr);
}

TEST_F(EnemyFieldTest, RowFiftyBelowTheScreenIsRecycled) {
    EnemyRowLayer* row = enemies->getRowLayer(0); // centre line at 72
    stage->setPositionY(-121);                    // 49 below the bottom
    frames();
    EXPECT_FLOAT_EQ(row->getPositionY(), 72) << "49 below: kept";
    stage->setPositionY(-122); // exactly 50 below
    frames();
    // The last row stood at 1402, so the new place is 1402 + 95 = 1497.
    EXPECT_FLOAT_EQ(row->getPositionY(), 72 + 15 * 95.0f) << "one interval above the last row";
    EXPECT_EQ(enemies->getRowLayer(0), row) << "keeps its tag";
    EXPECT_EQ(enemies->getEnemyRowLayers()->at(0), row) << "keeps its place in the list";
    // The next one lands one interval above it.
    EnemyRowLayer* second = enemies->getRowLayer(1);
    // The row is at 167, so the stage goes to -217 and leaves it exactly 50 below the screen. Row
    // 0 at 1497 is now the highest, which makes the target 1592.
    stage->setPositionY(-(second->getPositionY() + 50));
    frames();
    EXPECT_FLOAT_EQ(second->getPositionY(), 72 + 16 * 95.0f);
}

TEST_F(EnemyFieldTest, EnemyRowsGetMoreEnemiesWithTheScore) {
    struct Case {
        long long score;
        std::set<int> counts;
    };
    // The scores sit on both sides of each threshold. From 80 a second enemy is possible and from
    // 120 certain; 240 and 600 do the same for the third.
    const Case cases[] = {{0, {1}},   {79, {1}},     {80, {1, 2}},  {119, {1, 2}}, {120, {2}},
                          {239, {2}}, {240, {2, 3}}, {599, {2, 3}}, {600, {3}},    {5000, {3}}};
    EnemyRowLayer* row = enemies->getRowLayer(2); // tag 3
    for (const Case& c : cases) {
        scene->setScore(c.score);
        std::set<int> seen;
        // The sets are compared whole, so the refills must be enough to meet both outcomes where
        // two are listed.
        for (int i = 0; i < 40; ++i) {
            recycle(row);
            EXPECT_EQ(countOf(row, item), 0);
            seen.insert(countOf(row, enemy));
        }
        EXPECT_EQ(seen, c.counts) << "score " << c.score;
    }
}

TEST_F(EnemyFieldTest, SparseRowsNeverHoldAnItemAndAnEnemy) {
    EnemyRowLayer* row = enemies->getRowLayer(1); // tag 2
    for (long long score : {0LL, 179LL, 180LL, 1000LL}) {
        scene->setScore(score);
        std::set<int> seen;
        // With items about once in 20 refills, 300 give around 15 of them; the chance of seeing
        // none is 0.95 to the power 300, about 2 in ten million.
        for (int i = 0; i < 300; ++i) {
            recycle(row);
            const int enemyCount = countOf(row, enemy);
            const int itemCount = countOf(row, item);
            EXPECT_LE(enemyCount + itemCount, 1) << "score " << score;
            // Codes the row as 0 for empty, 1 for an enemy and 2 for an item, which is unambiguous
            // as long as the row holds at most one thing.
            seen.insert(enemyCount + 2 * itemCount);
        }
        if (score >= 180) {
            EXPECT_EQ(seen.count(0), 0u) << "score " << score << ": always something";
        } else {
            EXPECT_EQ(seen.count(0), 1u) << "score " << score;
            EXPECT_EQ(seen.count(1), 1u) << "score " << score;
        }
        EXPECT_EQ(seen.count(2), 1u) << "score " << score << ": items appear (1 in 20)";
    }
}

TEST_F(EnemyFieldTest, RowIntervalNeverBelowFifty) {
    enemies->setRowInterval(30);
    // The value is raised to the limit, not ignored: a refused 30 would have left the interval at
    // 95.
    EXPECT_FLOAT_EQ(enemies->getRowInterval(), 50);
    enemies->setRowInterval(95);
    EXPECT_FLOAT_EQ(enemies->getRowInterval(), 95);
}

TEST_F(EnemyFieldTest, TwoCountRowsRefuseWhatDoesNotFit) {
    // A row has seven cells, so 5 + 3 is one too many and no row is made, while 4 + 3 below fills
    // it exactly.
    EXPECT_EQ(EnemyRowLayer::create(5, 3), nullptr);
    EnemyRowLayer* empty = EnemyRowLayer::create(0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->children().empty());
    EnemyRowLayer* full = EnemyRowLayer::create(4, 3);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(countOf(full, enemy), 4);
    EXPECT_EQ(countOf(full, item), 3);

    // Counts that do not fit, or negative ones, leave the row as it was.
    EnemyRowLayer* row = EnemyRowLayer::create(2, 1);
    // Keeps the child pointers, so that the comparison also notices objects being swapped for
    // others of the same number and type.
    std::vector<Node*> before = row->children();
    // -1 + 2 and 2 + -1 both give 1, which a check of the sum alone would let through, so the sign
    // of each count matters.
    const std::pair<int, int> refused[] = {{5, 3}, {8, 0}, {-1, 2}, {2, -1}, {0, 8}};
    for (auto [enemyCount, itemCount] : refused) {
        row->setObject(enemyCount, itemCount);
        EXPECT_EQ(row->children(), before) << enemyCount << " + " << itemCount;
    }
}

TEST_F(EnemyFieldTest, SevenTypesFillTheCellsAcrossTheWindow) {
    EnemyRowLayer* row = EnemyRowLayer::create(enemy, none, item, none, none, none, enemy);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->children().size(), 3u);
    // Cell centres are 320 / 7 = 45.7 apart, measured from the middle column 3, so column 0 lies
    // at -137.1 in the row's own space.
    EXPECT_FLOAT_EQ(row->getEnemyObject(0)->getPositionX(), -3 * 320 / 7.0f);
    EXPECT_FLOAT_EQ(row->getEnemyObject(6)->getPositionX(), 3 * 320 / 7.0f);
    EXPECT_EQ(row->getEnemyObject(2)->getEnemyType(), item);
    // An object's tag is its column plus one.
    EXPECT_EQ(row->getEnemyObject(2)->getTag(), 3);
    EXPECT_EQ(row->getEnemyObject(1), nullptr);
    EXPECT_EQ(row->getEnemyBoundingBox(1), Rect{});
    row->setPosition(160, 100);
    // The box includes the row's position, so the middle of column 0 is at 160 - 137.1 = 22.9.
    const Rect box = row->getEnemyBoundingBox(0);
    EXPECT_FLOAT_EQ(box.midX(), 160 - 3 * 320 / 7.0f);
    EXPECT_FLOAT_EQ(box.midY(), 100);
    row->removeEnemyObject(0);
    EXPECT_EQ(row->getEnemyObject(0), nullptr);
    row->removeEnemyObject(0); // nothing there: nothing happens

    // The field's cell lookup: top centre of the object in the field's space.
    enemies->getRowLayer(3)->setObject(none, enemy, none, none, none, none, none);
    // The arguments are column, then row. Column 1 is two cells left of the middle, at 160 - 91.4
    // = 68.6, and the 20 added to y is half the enemy's 40-unit picture.
    const Vec2 top = enemies->getPosEnemyObject(1, 3);
    EXPECT_FLOAT_EQ(top.x, 160 + (1 - 3) * 320 / 7.0f);
    EXPECT_FLOAT_EQ(top.y, enemies->getRowLayer(3)->getPositionY() + 20);
    EXPECT_EQ(enemies->getPosEnemyObject(0, 3), Vec2{});
    // Fractions are dropped, so 1.7 means column 1; rounding would have picked column 2.
    EXPECT_EQ(enemies->getEnemyObject(Vec2{1.7f, 3.2f}), enemies->getEnemyObject(1, 3));
}

} // namespace
} // namespace gametest
