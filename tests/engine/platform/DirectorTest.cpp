/*
 * Steps the shared director frame by frame and checks the order of work within a frame, what
 * pausing and stopping hold back, scene switches, window metrics and hooks. Touches, queued work
 * and scene replacements are only handed over by the test; they take effect when step() runs a
 * frame. Results are read from counters, from a log that callbacks append to, or from trace lines
 * gathered by the fixture. Every test starts with a new view and ends with tracing closed and the
 * autorelease pool drained.
 */
#include "engine/scene/Director.h"

#include "engine/actions/Actions.h"
#include "engine/actions/Scheduler.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Trace.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

class DirectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The frame is 640 wide for a design width of 320, a scale of 2. The visible height is
        // then 960 / 2 = 480, the same as the design height.
        View* view = View::create("Game", {640, 960});
        view->setDesignResolutionSize(320, 480, ResolutionPolicy::FixedWidth);
        director().setView(view);
        Trace::openSink([this](std::string_view line) { trace.emplace_back(line); });
    }
    void TearDown() override {
        // The sink captures the fixture, so it must be closed before the fixture is destroyed.
        Trace::close();
        AutoreleasePool::instance().drain();
    }
    static Director& director() { return Director::instance(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            director().stepFrame(renderer);
        }
    }
    // Trace lines of one kind, without the frame and time prefix.
    std::vector<std::string> events(std::string_view kind) const {
        std::vector<std::string> found;
        // The quote after the kind is part of the key, so a kind that merely begins with the same
        // letters does not match. The returned text runs from the key to the end of the line,
        // which is why expected strings close with a brace that they never open.
        const std::string key = "\"ev\":\"" + std::string(kind) + "\"";
        for (const std::string& line : trace) {
            if (const auto at = line.find(key); at != std::string::npos) {
                found.push_back(line.substr(at));
            }
        }
        return found;
    }

    NullRenderer renderer;
    std::vector<std::string> trace;
};

// A game layer, as the game's scenes hold one.
class TitleLayer : public Layer {
  public:
    static TitleLayer* create() { return createAutoreleased(&TitleLayer::init); }
    bool init() override { return Layer::init(); }
};

// Records the frame's parts from a running node.
class RecordingNode : public Node {
  public:
    explicit RecordingNode(std::vector<std::string>& log) : log_(log) {}
    void update(float) override { log_.push_back("update"); }

  private:
    std::vector<std::string>& log_;
};

Scene* sceneWith(Node* child) {
    Scene* scene = Scene::create();
    scene->addChild(child);
    return scene;
}

} // namespace

TEST_F(DirectorTest, AFrameRunsInputThenSchedulerThenQueueThenDrawThenDrain) {
    std::vector<std::string> log;
    // The reference from new goes to the pool through autorelease(), and the scene's reference
    // keeps the node after the drain.
    auto* node = new RecordingNode(log);
    node->autorelease();
    Scene* scene = sceneWith(node);
    director().runWithScene(scene);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("input");
        return true;
    };
    director().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, node);
    node->runAction(CallFunction::create([&] { log.push_back("action"); }));
    node->scheduleUpdate();
    // An interval of 0 fires once in every frame that runs timers.
    node->schedule([&](float) { log.push_back("timer"); }, 0, "timer");
    MainThreadQueue::instance().post([&] { log.push_back("queued"); });
    RefPtr<Node> madeAfterDraw;
    // The node is created after drawing and held by a RefPtr as well as by the pool. Its count can
    // only fall to 1 if the pool is drained later in the same frame; a drain before this callback
    // would leave it at 2.
    director().runAfterNextDraw([&](Renderer&) {
        log.push_back("drawn");
        madeAfterDraw = Node::create();
    });
    // Handed over last but expected first: the log has to follow the frame's own sequence and not
    // the order in which the work was set up.
    director().queueTouch(TouchPhase::Began, 1, {10, 10});

    step();

    EXPECT_EQ(log,
              (std::vector<std::string>{"input", "action", "update", "timer", "queued", "drawn"}));
    // Drained after the post-draw work: only our reference is left.
    EXPECT_EQ(madeAfterDraw->referenceCount(), 1);
    EXPECT_EQ(director().frameCount(), 1u);
    EXPECT_EQ(Trace::frame(), 1u);
}

TEST_F(DirectorTest, PausedFramesStillTakeInputAndQueuedWorkButNotActionsOrTimers) {
    Node* node = Node::create();
    director().runWithScene(sceneWith(node));
    int timerFires = 0;
    node->schedule([&](float) { ++timerFires; }, 0, "timer");
    // 60 units in one second is one unit per frame at a sixtieth of a second, so the position
    // counts the frames the action has run: 6 before the pause, still 6 after ten paused frames, 7
    // after resuming.
    node->runAction(MoveBy::create(1.0f, {60, 0}));
    int touches = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    // Counts the touch and returns true through the comma operator, which claims it.
    listener->onTouchBegan = [&](Touch*, Event*) { return ++touches, true; };
    director().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, node);

    step(6);
    ASSERT_EQ(timerFires, 6);
    ASSERT_FLOAT_EQ(node->getPositionX(), 6.0f);

    director().pause();
    int queued = 0;
    MainThreadQueue::instance().post([&] { ++queued; });
    director().queueTouch(TouchPhase::Began, 1, {5, 5});
    step(10);
    EXPECT_EQ(timerFires, 6);
    EXPECT_FLOAT_EQ(node->getPositionX(), 6.0f);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(touches, 1);
    // 6 running and 10 paused frames: a paused frame still counts as a frame.
    EXPECT_EQ(director().frameCount(), 16u);

    director().resume();
    // One more fire and one more unit, so the ten paused frames are not made up for.
    step(1);
    EXPECT_EQ(timerFires, 7);
    EXPECT_FLOAT_EQ(node->getPositionX(), 7.0f);
}

TEST_F(DirectorTest, StoppedAnimationStepsNothingAtAll) {
    Node* node = Node::create();
    director().runWithScene(sceneWith(node));
    int timerFires = 0;
    node->schedule([&](float) { ++timerFires; }, 0, "timer");
    int touches = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) { return ++touches, true; };
    director().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, node);
    int queued = 0;
    int drawn = 0;
    director().addPostDrawHook([&](Renderer&) { ++drawn; });

    director().stopAnimation();
    MainThreadQueue::instance().post([&] { ++queued; });
    director().queueTouch(TouchPhase::Began, 1, {5, 5});
    step(5);
    EXPECT_EQ(director().frameCount(), 0u);
    // No counter can be negative, so a sum of zero means that none of them moved.
    EXPECT_EQ(timerFires + queued + touches + drawn, 0);
    EXPECT_EQ(renderer.lastFrameStats().drawCalls, 0u);

    // Started again, what waited goes through in the next frame.
    director().startAnimation();
    // The touch and the queued work from before the restart are delivered once, and the timer
    // fires once and not for each of the five skipped steps.
    step(1);
    EXPECT_EQ(director().frameCount(), 1u);
    EXPECT_EQ(timerFires, 1);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(drawn, 1);
}

TEST_F(DirectorTest, TraceNamesScenesByTheirGameNode) {
    struct Case {
        const char* what;
        Scene* scene;
        const char* expected;
    };
    // One of the two children is a game layer, yet the scene keeps its plain name: the child's
    // name is used only when it is the sole child and a game type.
    Scene* twoChildren = sceneWith(TitleLayer::create());
    twoChildren->addChild(Node::create());
    const Case cases[] = {
        {"a scene holding one game layer", sceneWith(TitleLayer::create()), "TitleLayer"},
        {"a scene holding one engine node", sceneWith(Sprite::create()), "Scene"},
        {"a scene holding two nodes", twoChildren, "Scene"},
        {"an empty scene", Scene::create(), "Scene"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Director::sceneTraceName(c.scene), c.expected) << c.what;
    }
}

TEST_F(DirectorTest, PlainReplacementSwapsScenesAtTheNextFrameAndTracesIt) {
    std::vector<std::string> calls;
    Scene* first = sceneWith(TitleLayer::create());
    director().runWithScene(first);
    // Kept so it can be asked about after its scene is gone.
    RefPtr<Node> firstChild = first->children().front();
    int firstTimer = 0;
    firstChild->schedule([&](float) { ++firstTimer; }, 0, "timer");
    // The whole list is compared, so starting the scene must have traced exactly one line.
    ASSERT_EQ(events("scene"), (std::vector<std::string>{R"("ev":"scene","name":"TitleLayer"})"}));
    EXPECT_TRUE(first->isRunning());

    Scene* second = Scene::create();
    director().replaceScene(second);
    EXPECT_EQ(director().runningScene(), first) << "the switch waits for the frame";
    // The replace line is written when the switch is asked for, while the scene line follows when
    // it happens.
    EXPECT_EQ(events("replace").back(), R"("ev":"replace","name":"Scene","seconds":0})");

    // The only frame in this test. The old scene's timer was due in it and still never fired, so
    // the switch comes before the timers run.
    step();
    EXPECT_EQ(director().runningScene(), second);
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(events("scene").back(), R"("ev":"scene","name":"Scene"})");
    // The old scene left with cleanup: its timer is gone, not just waiting.
    EXPECT_EQ(firstTimer, 0);
    EXPECT_FALSE(firstChild->isScheduled("timer"));
}

TEST_F(DirectorTest, WindowMetricsComeFromTheView) {
    EXPECT_EQ(director().windowSize(), Size(320, 480));
    EXPECT_EQ(director().visibleRect(), Rect(0, 0, 320, 480));
    // The width stays at 320 by policy, so the scale is 1080 / 320 = 3.375. The height becomes
    // 1920 / 3.375 = 568.9, which is reported as 569.
    director().view()->setFrameSize({1080, 1920});
    EXPECT_EQ(director().visibleSize(), Size(320, 569));
    director().resetForTests();
    EXPECT_FALSE(director().hasView());
    // Without a view the size is zero, so callers can ask before one is set.
    EXPECT_EQ(director().windowSize(), Size(0, 0));
}

TEST_F(DirectorTest, ForcedStatisticsWinOverTheGamesSetting) {
    director().setDisplayStats(false);
    EXPECT_FALSE(director().isDisplayStats());
    director().setForceDisplayStats(true);
    // Switched off a second time, after forcing, to show that a later call by the game does not
    // undo it.
    director().setDisplayStats(false);
    EXPECT_TRUE(director().isDisplayStats());
}

TEST_F(DirectorTest, PostDrawHooksRunEveryFrameUntilRemoved) {
    director().runWithScene(Scene::create());
    int every = 0;
    int once = 0;
    const int id = director().addPostDrawHook([&](Renderer&) { ++every; });
    director().runAfterNextDraw([&](Renderer&) { ++once; });
    step(3);
    // Removed after three of the five frames, which gives 3 for this hook. The other callback
    // needs no removal and runs in the first frame only.
    director().removePostDrawHook(id);
    step(2);
    EXPECT_EQ(every, 3);
    EXPECT_EQ(once, 1);
}
