/*
 * Creates single enemies and items and checks which types are accepted, how large the collision
 * box is and how the idle animation runs. Pictures come from the fixture's sprite frames, except
 * where a test registers its own to get round numbers. The animation test also needs a running
 * scene, since the picture changes as frames pass.
 */
#include "Classes/play/EnemyObject.h"

#include "engine/media/SpriteFrameCache.h"
#include "engine/media/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/game/GameFixture.h"

using namespace engine;

namespace gametest {
namespace {

using EnemyObjectTest = GameFixture;

TEST_F(EnemyObjectTest, OnlyEnemiesAndItemsAreMade) {
    for (int type : {0, 3, 7, -1}) {
        EXPECT_EQ(EnemyObject::createWithType(static_cast<EnemyObject::_EnemyType>(type)), nullptr)
            << "type " << type;
    }
    EnemyObject* enemy = EnemyObject::createWithType(EnemyObject::EnemyTypeEnemy);
    EnemyObject* item = EnemyObject::createWithType(EnemyObject::EnemyTypeSuperItem);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(enemy->isSuperObject());
    EXPECT_TRUE(item->isSuperObject());
    EXPECT_EQ(enemy->getEnemyObject()->displayedFrameName(), "main_enemy_1.png");
    EXPECT_EQ(item->getEnemyObject()->displayedFrameName(), "main_item_1.png");
}

TEST_F(EnemyObjectTest, CollisionBoxIsTheMiddleSixtyPercent) {
    // A 100 x 80 body in place of the enemy's picture.
    auto* texture = new Texture("body.png", 4, 4, std::vector<std::uint8_t>(64, 255));
    // The 200 x 160 pixels are halved by the content scale factor of 2. The frame has to be
    // registered before the object is created, so that this picture is the one found under the
    // name.
    auto* frame =
        new SpriteFrame("main_enemy_1.png", texture, {0, 0, 200, 160}, false, {}, {200, 160});
    SpriteFrameCache::instance().addSpriteFrame(frame, "main_enemy_1.png");
    frame->release();
    texture->release();

    EnemyObject* object = EnemyObject::createWithType(EnemyObject::EnemyTypeEnemy);
    ASSERT_NE(object, nullptr);
    object->setPosition(50, 40);
    object->setScale(2); // the node's own scale is not applied
    EXPECT_EQ(object->boundingBox(), (Rect{0, 0, 100, 80}));
    // 60 percent of 100 x 80 is 60 x 48, which leaves a margin of 20 percent at each side: 20
    // across and 16 up.
    const Rect hit = object->getCollisionBoundingBox();
    EXPECT_FLOAT_EQ(hit.minX(), 20);
    EXPECT_FLOAT_EQ(hit.minY(), 16);
    EXPECT_FLOAT_EQ(hit.size.width, 60);
    EXPECT_FLOAT_EQ(hit.size.height, 48);
}

TEST_F(EnemyObjectTest, IdleAnimationKeepsCycling) {
    Scene* scene = Scene::create();
    EnemyObject* object = EnemyObject::createWithType(EnemyObject::EnemyTypeSuperItem);
    scene->addChild(object);
    runScene(scene);
    // Sampling in the middle of a 0.2 s picture keeps the check 6 frames away from a change. The
    // 12 frames per step then lead from middle to middle, for 4 s in all.
    frames(6); // 0.1 s into the first frame's 0.2 s
    for (int half = 0; half < 20; ++half) {
        const char* expected = half % 2 == 0 ? "main_item_1.png" : "main_item_2.png";
        EXPECT_EQ(object->getEnemyObject()->displayedFrameName(), expected)
            << "at " << 0.1 + 0.2 * half << " s";
        frames(12);
    }
}

} // namespace
} // namespace gametest
