/*
 * Checks how layers place themselves, when their touch listeners exist, in what order overlapping
 * layers hear a touch and what a colour layer draws. The fixture runs an empty scene, so a layer
 * added to it is running at once. Tests then count listeners through the dispatcher, or send a tap
 * and read the log the layers write to. Queued touches are delivered when a frame is stepped.
 */
#include "engine/scene/Layer.h"

#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

class LayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        View* view = View::create("Game", {640, 960});
        view->setDesignResolutionSize(320, 480, ResolutionPolicy::FixedWidth);
        director().setView(view);
        scene = Scene::create();
        director().runWithScene(scene);
    }
    void TearDown() override { AutoreleasePool::instance().drain(); }
    static Director& director() { return Director::instance(); }
    static EventDispatcher& dispatcher() { return director().eventDispatcher(); }
    // Both phases carry the same id and are delivered within a single frame, so the log is
    // complete when this returns.
    void tap(Vec2 at, int id = 1) {
        director().queueTouch(TouchPhase::Began, id, at);
        director().queueTouch(TouchPhase::Ended, id, at);
        director().stepFrame(renderer);
    }

    NullRenderer renderer;
    Scene* scene = nullptr;
};

// Claims every touch and logs what it hears.
class LoggingLayer : public Layer {
  public:
    static LoggingLayer* create(std::vector<std::string>& log, std::string name) {
        auto* layer = new LoggingLayer(log, std::move(name));
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(Touch*, Event*) override {
        log_.push_back(name_ + ":began");
        // Claiming the touch is what lets onTouchEnded follow for this layer.
        return true;
    }
    void onTouchEnded(Touch*, Event*) override { log_.push_back(name_ + ":ended"); }

  protected:
    LoggingLayer(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}

  private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Manages its listener itself, the way the game's input layer does: it registers as soon as
// touch is enabled, running or not.
class SelfRegisteringLayer : public LoggingLayer {
  public:
    static SelfRegisteringLayer* create(std::vector<std::string>& log) {
        auto* layer = new SelfRegisteringLayer(log);
        layer->init();
        // Calls the override below, so the listener is there before the layer has a parent.
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    void setTouchEnabled(bool enabled) override {
        // Without this guard a repeated call with true would register a second time.
        if (enabled == touchEnabled_) {
            return;
        }
        touchEnabled_ = enabled;
        if (enabled) {
            registerTouchListener();
        } else {
            unregisterTouchListener();
        }
    }

  private:
    explicit SelfRegisteringLayer(std::vector<std::string>& log) : LoggingLayer(log, "self") {}
};

// Collects every quad with its texture.
class RecordingRenderer : public Renderer {
  public:
    std::vector<std::pair<const Texture*, Quad>> quads;

  protected:
    void beginTarget(float, float, Color4B) override { quads.clear(); }
    void drawBatch(const Texture* texture, BlendMode, const Quad* batch,
                   std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            quads.emplace_back(texture, batch[i]);
        }
    }
    void endTarget() override {}
};

} // namespace

TEST_F(LayerTest, LayersSitByTheirLowerLeftCornerAndFillTheWindow) {
    // The list type is spelled out because pointers to three different classes give the compiler
    // no common type to deduce.
    for (Node* node : std::initializer_list<Node*>{Layer::create(), Scene::create(),
                                                   ColorLayer::create({1, 2, 3, 4})}) {
        EXPECT_EQ(node->getAnchorPoint(), Vec2(0, 0)) << node->className();
        EXPECT_EQ(node->getContentSize(), Size(320, 480)) << node->className();
        node->setPosition(10, 20);
        // With the anchor at (0, 0) the box starts at the position itself. An anchor in the middle
        // would start it at 10 - 160 = -150 and 20 - 240 = -220.
        EXPECT_EQ(node->boundingBox(), Rect(10, 20, 320, 480)) << node->className();
    }
}

TEST_F(LayerTest, TheListenerExistsWhileTouchIsEnabledAndTheLayerRuns) {
    std::vector<std::string> log;
    LoggingLayer* layer = LoggingLayer::create(log, "layer");
    layer->setTouchEnabled(true);
    EXPECT_EQ(dispatcher().listenerCountForTarget(layer), 0u) << "not running yet";

    scene->addChild(layer);
    EXPECT_EQ(dispatcher().listenerCountForTarget(layer), 1u);
    layer->setTouchEnabled(true);
    EXPECT_EQ(dispatcher().listenerCountForTarget(layer), 1u) << "enabling twice";
    layer->setTouchEnabled(false);
    EXPECT_EQ(dispatcher().listenerCountForTarget(layer), 0u);
    // The same tap is heard once touch is enabled again, so silence here comes from the missing
    // listener and not from a tap that misses the layer.
    tap({10, 10});
    EXPECT_TRUE(log.empty());

    layer->setTouchEnabled(true);
    tap({10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"layer:began", "layer:ended"}));

    // Touch is still enabled at this point, so leaving the scene must be enough to drop the
    // listener.
    layer->removeFromParent();
    EXPECT_EQ(dispatcher().listenerCountForTarget(layer), 0u);
}

TEST_F(LayerTest, ALayerThatRegistersItselfKeepsOneListenerAndHearsOnlyWhileRunning) {
    std::vector<std::string> log;
    SelfRegisteringLayer* layer = SelfRegisteringLayer::create(log);
    ASSERT_EQ(dispatcher().listenerCountForTarget(layer), 1u);
    scene->addChild(layer, 0);
    EXPECT_EQ(dispatcher().listenerCountForTarget(layer), 1u) << "entering adds no second one";
    // Switching off and on while running has to remove the old listener before making the new one,
    // or the count would be 2.
    layer->setTouchEnabled(false);
    layer->setTouchEnabled(true);
    EXPECT_EQ(dispatcher().listenerCountForTarget(layer), 1u);
    tap({10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"self:began", "self:ended"}));
}

TEST_F(LayerTest, NewLayersSwallowSoLayersBehindGetNothing) {
    std::vector<std::string> log;
    LoggingLayer* back = LoggingLayer::create(log, "back");
    LoggingLayer* front = LoggingLayer::create(log, "front");
    back->setTouchEnabled(true);
    front->setTouchEnabled(true);
    // The higher order lies in front and hears first. Both layers are enabled, so only the
    // swallowing in front keeps the back one silent.
    scene->addChild(back, 0);
    scene->addChild(front, 1);
    tap({10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "front:ended"}));

    // The swallow setting is read when the listener is made.
    log.clear();
    front->setTouchEnabled(false);
    front->setSwallowsTouches(false);
    front->setTouchEnabled(true);
    tap({10, 10});
    // Now both layers claim the touch. Each phase goes through them from front to back before the
    // next phase starts, hence two begans and then two endeds.
    EXPECT_EQ(log,
              (std::vector<std::string>{"front:began", "back:began", "front:ended", "back:ended"}));
}

TEST_F(LayerTest, AColorLayerDrawsOneSolidQuadOverItsContent) {
    ColorLayer* layer = ColorLayer::create({10, 20, 30, 128}, 100, 50);
    layer->setPosition(5, 7);
    scene->addChild(layer);
    // Stands in for the fixture's null renderer for this one frame, so that the quads can be read.
    RecordingRenderer recording;
    director().stepFrame(recording);

    ASSERT_EQ(recording.quads.size(), 1u);
    const auto& [texture, quad] = recording.quads.front();
    EXPECT_EQ(texture, nullptr);
    // The corners run lower left, lower right, upper left, upper right. From (5, 7) with a size of
    // 100 by 50, the far corner is (105, 57).
    const Vec2 expected[4] = {{5, 7}, {105, 7}, {5, 57}, {105, 57}};
    for (int i = 0; i < 4; ++i) {
        const Vertex& v = quad.corners[i];
        EXPECT_EQ(Vec2(v.x, v.y), expected[i]) << "corner " << i;
        EXPECT_EQ(v.color, (Color4B{10, 20, 30, 128})) << "corner " << i;
    }
}
