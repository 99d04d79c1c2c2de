/*
 * Steps a director frame by frame through a timed fade between two scenes and checks which
 * callbacks, touches, colours and trace lines come at which frame. The layers write their
 * callbacks into one log, the renderer keeps the latest colours drawn, and a trace sink gathers
 * lines as text. A test asks for the replacement and then steps, because the swap begins in the
 * next frame. The expected numbers count 60 frames a second, so 0.8 seconds is 48 frames.
 */
#include "engine/scene/FadeTransition.h"

#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Trace.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A full-window colour that logs its lifecycle callbacks with the frame they came in and
// claims every touch.
class LifeLayer : public ColorLayer {
  public:
    static LifeLayer* create(std::vector<std::string>& log, std::string name, Color4B color) {
        auto* layer = new LifeLayer(log, std::move(name));
        layer->initWithColor(color);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    void onEnter() override {
        ColorLayer::onEnter();
        record("enter");
    }
    void onEnterTransitionDidFinish() override {
        ColorLayer::onEnterTransitionDidFinish();
        record("enterDone");
    }
    void onExitTransitionDidStart() override {
        ColorLayer::onExitTransitionDidStart();
        record("exitStart");
    }
    void onExit() override {
        ColorLayer::onExit();
        record("exit");
    }
    bool onTouchBegan(Touch*, Event*) override {
        record("touch");
        return true;
    }

  private:
    LifeLayer(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    // Puts the frame count first, so an entry reads like "48 old:exit" and one comparison checks
    // order and timing together.
    void record(const char* what) {
        log_.push_back(std::to_string(Director::instance().frameCount()) + " " + name_ + ":" +
                       what);
    }
    std::vector<std::string>& log_;
    std::string name_;
};

class RecordingRenderer : public Renderer {
  public:
    std::vector<Color4B> colors;

  protected:
    // Starting each target with an empty list means that after several steps only the quads of the
    // latest one remain.
    void beginTarget(float, float, Color4B) override { colors.clear(); }
    void drawBatch(const Texture*, BlendMode, const Quad* batch, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            colors.push_back(batch[i].corners[0].color);
        }
    }
    void endTarget() override {}
};

constexpr Color4B red{255, 0, 0, 255};
constexpr Color4B blue{0, 0, 255, 255};

class FadeTransitionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        View* view = View::create("Game", {640, 960});
        view->setDesignResolutionSize(320, 480, ResolutionPolicy::FixedWidth);
        director().setView(view);
        // The line arrives as a view, so it is copied into an owned string. The sink captures the
        // fixture, so it has to be closed before the fixture goes.
        Trace::openSink([this](std::string_view line) { trace.emplace_back(line); });

        oldLayer = LifeLayer::create(log, "old", red);
        Scene* oldScene = Scene::create();
        oldScene->addChild(oldLayer.get());
        director().runWithScene(oldScene);
        newScene = Scene::create();
        newScene->addChild(LifeLayer::create(log, "new", blue));
        // The old scene was started above, so what that logged or traced is dropped and a test
        // sees only what it causes itself.
        log.clear();
        trace.clear();
    }
    // The scenes go while the log their layers write to still exists.
    void TearDown() override {
        Trace::close();
        director().end();
    }
    static Director& director() { return Director::instance(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            director().stepFrame(renderer);
        }
    }
    FadeTransition* fade() const {
        // Null whenever the running scene is not a fade, which is how the tests tell whether the
        // fade is still on.
        return dynamic_cast<FadeTransition*>(director().runningScene());
    }

    RecordingRenderer renderer;
    // Declared before the two RefPtrs: members are destroyed in reverse order, so those references
    // are released before the vector their layers write to.
    std::vector<std::string> log;
    std::vector<std::string> trace;
    // Held so they can be asked about after the director let them go.
    RefPtr<LifeLayer> oldLayer;
    RefPtr<Scene> newScene;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(FadeTransitionTest, CallbacksComeAtTheStartAndAfterTheWholeFade) {
    director().replaceScene(FadeTransition::create(0.8f, newScene.get()));
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find(R"("ev":"replace","name":"LifeLayer","seconds":0.8})"),
              std::string::npos)
        << trace[0];

    step(1);
    EXPECT_EQ(log, (Log{"1 old:exitStart", "1 new:enter"}));
    ASSERT_NE(fade(), nullptr);
    EXPECT_EQ(fade()->className(), "FadeTransition");

    // 1 + 46 = 47 frames, one short of 0.8 * 60 = 48, so the next single step must be the one that
    // ends the fade.
    step(46);
    EXPECT_EQ(fade() != nullptr, true) << "still fading after 47 frames";
    EXPECT_EQ(log.size(), 2u);

    step(1);
    EXPECT_EQ(director().runningScene(), newScene.get()) << "the new scene runs after 48 frames";
    EXPECT_EQ(log, (Log{"1 old:exitStart", "1 new:enter", "48 new:enterDone", "48 old:exit"}));
    EXPECT_FALSE(oldLayer->isRunning());
    // Traced once, for the new scene, never for the fade.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_NE(trace[1].find(R"({"frame":48,"t":0.8,"ev":"scene","name":"LifeLayer"})"),
              std::string::npos)
        << trace[1];
}

TEST_F(FadeTransitionTest, TheOldSceneFadesToBlackThenTheNewOneFromBlack) {
    director().replaceScene(FadeTransition::create(0.8f, newScene.get()));
    struct Case {
        int frame;
        int coverOpacity;
        Color4B sceneShown;
    };
    // Half of the 48 frames darkens and half clears. Frame 12 gives 12 / 24 * 255 = 127.5, hence
    // 128 with a tolerance of 1. At 24 the cover is opaque and the new scene already lies beneath
    // it, and at 36 the cover is back to 127.5.
    const Case cases[] = {{12, 128, red}, {24, 255, blue}, {36, 128, blue}};
    int stepped = 0;
    for (const Case& c : cases) {
        step(c.frame - stepped);
        stepped = c.frame;
        ASSERT_NE(fade(), nullptr);
        const int opacity = fade()->cover()->getOpacity();
        EXPECT_NEAR(opacity, c.coverOpacity, 1)
            << "frame " << c.frame << ": expected " << c.coverOpacity << ", got " << opacity;
        // Drawn: the scene of this half, then the cover.
        ASSERT_EQ(renderer.colors.size(), 2u) << "frame " << c.frame;
        EXPECT_EQ(renderer.colors[0], c.sceneShown) << "frame " << c.frame;
        EXPECT_EQ(renderer.colors[1].a, opacity) << "frame " << c.frame;
    }
}

TEST_F(FadeTransitionTest, TouchesAreDroppedWhileItRuns) {
    director().queueTouch(TouchPhase::Began, 1, {10, 10});
    director().replaceScene(FadeTransition::create(0.8f, newScene.get()));
    step(1);
    ASSERT_EQ(log, (Log{"1 old:touch", "1 old:exitStart", "1 new:enter"}))
        << "input comes before the fade starts";
    log.clear();
    // Each frame begins a touch under an id of its own, because none of them is ended. Frame 48
    // counts too: its input is handled before the fade finishes, so that touch is lost as well.
    for (int frame = 2; frame <= 48; ++frame) {
        director().queueTouch(TouchPhase::Began, frame, {10, 10});
        step(1);
    }
    EXPECT_EQ(log, (Log{"48 new:enterDone", "48 old:exit"}));
    director().queueTouch(TouchPhase::Began, 100, {10, 10});
    step(1);
    EXPECT_EQ(log.back(), "49 new:touch");
}

TEST_F(FadeTransitionTest, APausedDirectorFreezesTheFade) {
    director().replaceScene(FadeTransition::create(0.8f, newScene.get()));
    step(12);
    const int opacity = fade()->cover()->getOpacity();
    director().pause();
    // If these frames counted, the fade would be over, since 12 + 100 is well past 48. After
    // resuming, 12 + 35 = 47 still fades and one more frame ends it.
    step(100);
    ASSERT_NE(fade(), nullptr);
    EXPECT_EQ(fade()->cover()->getOpacity(), opacity);
    director().resume();
    step(35);
    EXPECT_NE(fade(), nullptr);
    step(1);
    EXPECT_EQ(director().runningScene(), newScene.get());
}

TEST_F(FadeTransitionTest, AReplacementAskedDuringAFadeWaitsForItsEnd) {
    director().replaceScene(FadeTransition::create(0.5f, newScene.get()));
    step(10);
    Scene* third = Scene::create();
    director().replaceScene(third);
    // 10 + 19 = 29 of the 0.5 * 60 = 30 frames.
    step(19);
    EXPECT_NE(fade(), nullptr);
    // Frame 30: the fade ends in the scheduler's part, the waiting replacement before drawing.
    step(1);
    EXPECT_EQ(director().runningScene(), third);
    // The third scene has no logging layer, so it adds no entries. The last two show the new scene
    // leaving in the very frame in which it finished entering.
    EXPECT_EQ(log, (Log{"1 old:exitStart", "1 new:enter", "30 new:enterDone", "30 old:exit",
                        "30 new:exitStart", "30 new:exit"}));
}
