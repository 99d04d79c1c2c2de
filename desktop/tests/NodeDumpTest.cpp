/*
 * Checks the JSON dump of a small scene tree and the paths that find a node in such a tree. One
 * fixture builds a scene, a layer and a sprite with positions, a scale and a flip chosen so that
 * local and world boxes differ. The dump is compared once as a whole text, which fixes the order
 * of its keys, and once piece by piece after the sprite has changed. The path test adds a second
 * child with the sprite's tag, so that lookup by tag and by drawing order can be told apart.
 */
#include "desktop/NodeDump.h"

#include "desktop/NodePath.h"
#include "engine/actions/MoveBy.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/ContentScale.h"
#include "engine/media/SpriteFrame.h"
#include "engine/media/Texture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace desktop {
namespace {

// A scene holding a scaled layer holding a mirrored 40x20-pixel sprite (20x10 design units).
class NodeDumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scale is global, so the old value is kept for the teardown to put back; otherwise
        // later tests would measure their sprites at 2.
        savedScale = engine::contentScaleFactor();
        engine::setContentScaleFactor(2);
        scene = engine::Scene::create();
        // The scene comes from the autorelease pool, so the fixture takes its own reference and
        // gives it up in the teardown.
        scene->retain();
        scene->setContentSize({320, 480});
        layer = engine::Layer::create();
        layer->setContentSize({100, 50});
        layer->setPosition(10, 20);
        layer->setScale(2);
        scene->addChild(layer, 1, 4);
        auto* texture = new engine::Texture(
            "hero-sheet", 40, 20, std::vector<std::uint8_t>(std::size_t{40} * 20 * 4, 255));
        auto* frame =
            new engine::SpriteFrame("hero.png", texture, {0, 0, 40, 20}, false, {}, {40, 20});
        // Made with new, the texture starts with a reference held here. The frame keeps the
        // texture in use, so this one is given up; the same goes for the frame once the sprite has
        // it.
        texture->release();
        sprite = engine::Sprite::createWithSpriteFrame(frame);
        frame->release();
        sprite->setPosition(30, 40);
        sprite->setFlippedX(true);
        layer->addChild(sprite, -1, 7);
    }
    void TearDown() override {
        scene->release();
        // The drain follows the release, so that nothing waiting in the pool outlives the test.
        engine::AutoreleasePool::instance().drain();
        engine::setContentScaleFactor(savedScale);
    }

    float savedScale = 1;
    engine::Scene* scene = nullptr;
    engine::Layer* layer = nullptr;
    engine::Sprite* sprite = nullptr;
};

TEST_F(NodeDumpTest, WritesEveryKeyInOrderWithWorldBoxes) {
    // The sprite's box is its centre (30, 40) less half of 20x10, so it starts at (20, 35). The
    // layer doubles that and adds its own (10, 20): 10 + 2*20 = 50 and 20 + 2*35 = 90, with a size
    // of 40x20. The size key stays unscaled, as the layer's 100x50 beside its 200x100 box shows.
    const std::string expected =
        R"({"class":"Scene","tag":-1,"z":0,"position":[0,0],"anchor":[0,0],"size":[320,480],)"
        R"("scale":[1,1],"rotation":0,"visible":true,"opacity":255,"color":[255,255,255],)"
        R"("box":[0,0,320,480],"world":[0,0,320,480],"running":[],"children":[)"
        R"({"class":"Layer","tag":4,"z":1,"position":[10,20],"anchor":[0,0],"size":[100,50],)"
        R"("scale":[2,2],"rotation":0,"visible":true,"opacity":255,"color":[255,255,255],)"
        R"("box":[10,20,200,100],"world":[10,20,200,100],"running":[],"children":[)"
        R"({"class":"Sprite","tag":7,"z":-1,"position":[30,40],"anchor":[0.5,0.5],)"
        R"("size":[20,10],"scale":[1,1],"rotation":0,"visible":true,"opacity":255,)"
        R"("color":[255,255,255],"box":[20,35,20,10],"world":[50,90,40,20],)"
        R"("flip":[true,false],"frame":"hero.png","running":[],"children":[]}]}]})";
    EXPECT_EQ(NodeDump::toJson(*scene), expected);
}

TEST_F(NodeDumpTest, ListsRunningActionTagsWithMinusOneForUntagged) {
    sprite->setRotation(90);
    sprite->setOpacity(128);
    sprite->setVisible(false);
    engine::Action* tagged = engine::MoveBy::create(1, {5, 0});
    tagged->setTag(12);
    sprite->runAction(tagged);
    // Left without a tag, so it should be listed as -1. No frame is stepped, so neither move has
    // shifted the sprite when the dump is made.
    sprite->runAction(engine::MoveBy::create(1, {0, 5}));
    const std::string json = NodeDump::toJson(*sprite);
    // Turned a quarter, the 20x10 box stands 10 wide and 20 high around the same centre.
    for (const char* piece : {R"("rotation":90,"visible":false,"opacity":128,)",
                              R"("box":[25,30,10,20],)", R"("running":[12,-1],"children":[]})"}) {
        EXPECT_NE(json.find(piece), std::string::npos) << "expected " << piece << " in " << json;
    }
}

TEST_F(NodeDumpTest, PathsWalkTagsAndDrawingOrder) {
    engine::Node* front = engine::Node::create();
    layer->addChild(front, 3, 7); // the same tag as the sprite, drawn after it
    struct Case {
        const char* path;
        engine::Node* expected;
    };
    // A plain number is a tag and a number after # is a place in drawing order, counted from 0.
    // Both children of the layer have tag 7, and 4/7 gives the sprite because its z of -1 draws
    // before the other's 3.
    const Case cases[] = {
        {"4", layer},     {"#0", layer},   {"4/7", sprite},
        {"4/#0", sprite}, {"4/#1", front}, {"#0/#1", front},
    };
    for (const Case& c : cases) {
        std::string error;
        engine::Node* found = NodePath::resolve(*scene, c.path, error);
        EXPECT_EQ(found, c.expected) << c.path << ": " << error;
    }
    // These fail in different ways: no such tag, an index past the layer's two children, a step
    // below the childless sprite, and an index past the scene's single child.
    const Case missing[] = {{"5", nullptr}, {"4/#2", nullptr}, {"4/7/1", nullptr}, {"#1", nullptr}};
    for (const Case& c : missing) {
        std::string error;
        EXPECT_EQ(NodePath::resolve(*scene, c.path, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos)
            << "expected the path in the error, got '" << error << "'";
    }
}

} // namespace
} // namespace desktop
