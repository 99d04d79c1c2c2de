/*
 * Checks the order and timing the scheduler keeps within a step: actions first, then updates, then
 * timers. Callbacks write to a shared log or bump counters, and each test then compares these with
 * what a given number of frames should have produced. Nodes take part only while they are in the
 * running scene and not paused, but they keep their place and their progress while they wait. The
 * default step is 1/60 s; one test passes a longer one.
 */
#include "../scene/SceneFixture.h"
#include "engine/actions/Actions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using enginetest::ProbeNode;

namespace {

class SchedulerTest : public enginetest::SceneFixture {
  protected:
    std::vector<std::string> log;
};

} // namespace

TEST_F(SchedulerTest, ActionsThenUpdatesInSchedulingOrderThenTimers) {
    ProbeNode* early = ProbeNode::create(&log, 1); // scheduled first, but not running yet
    early->retain(); // callbacks do not keep a node alive; it joins the tree below
    ProbeNode* late = ProbeNode::create(&log, 2);
    root->addChild(late);
    early->scheduleUpdate();
    late->scheduleUpdate();
    late->schedule([this](float) { log.push_back("timer"); }, 0, "tick");
    // Each round has no length at all, yet the log must show one action per frame: a repeat that
    // went on for as long as time was left would not end.
    late->runAction(RepeatForever::create(Sequence::create(
        {Delay::create(0), CallFunction::create([this] { log.push_back("action"); })})));
    // Drops whatever was logged while the scene was being set up, so that the comparison covers
    // one frame only.
    log.clear();

    frames();
    EXPECT_EQ(log, (std::vector<std::string>{"action", "update 2", "timer"}));

    root->addChild(early);
    // The tree holds the node from here on, so the extra reference taken above is given back.
    early->release();
    log.clear();
    frames();
    EXPECT_EQ(log, (std::vector<std::string>{"action", "update 1", "update 2", "timer"}))
        << "the node scheduled first keeps its place once it runs";
}

TEST_F(SchedulerTest, TimersFireWhenTheirIntervalHasAccumulated) {
    struct Case {
        float interval;
        int expectedIn60Frames;
    };
    // 0.025 s does not divide the step: the remainder carries, so the rate stays 40 per second.
    const Case cases[] = {{0, 60},      {1.0f / 60, 60}, {0.016666668f, 60},
                          {0.025f, 40}, {0.1f, 10},      {0.5f, 2},
                          {1.0f, 1},    {2.0f, 0},       {1.0f / 30, 30}};
    for (const Case& c : cases) {
        Node* node = Node::create();
        root->addChild(node);
        int fired = 0;
        node->schedule([&fired](float) { ++fired; }, c.interval, "timer");
        frames(60);
        EXPECT_EQ(fired, c.expectedIn60Frames) << "interval " << c.interval << ": expected "
                                               << c.expectedIn60Frames << " fires, got " << fired;
        node->removeFromParent();
    }
}

TEST_F(SchedulerTest, TimerFiresAtMostOncePerStepAndReportsTimeSinceLastFire) {
    Node* node = Node::create();
    root->addChild(node);
    std::vector<float> received;
    node->schedule([&](float dt) { received.push_back(dt); }, 0.01f, "fast");
    // Each step is ten intervals long but brings one call, which is told the full 0.1 s and not
    // the interval.
    frames(3, 0.1f);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_NEAR(received[0], 0.1f, 1e-6f);

    int once = 0;
    node->scheduleOnce([&](float) { ++once; }, 0.5f, "once");
    // Half a second is 30 steps, so the timer is still due after 29 of them and is gone from the
    // schedule once it has fired.
    frames(29);
    EXPECT_EQ(once, 0);
    frames(1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(node->isScheduled("once"));
    frames(60);
    EXPECT_EQ(once, 1);
}

TEST_F(SchedulerTest, ActionRunDuringAStepTakesItsFirstStepNextFrame) {
    struct Launcher : Node {
        bool launchedWhileStepping = false;
        void update(float) override {
            // Unscheduled at once so that the move is launched a single time.
            unscheduleUpdate();
            launchedWhileStepping = Scheduler::instance().isStepping();
            runAction(MoveBy::create(1, {60, 0}));
        }
    };
    auto* fromUpdate = new Launcher();
    fromUpdate->autorelease();
    root->addChild(fromUpdate);
    fromUpdate->scheduleUpdate();

    Node* fromInput = Node::create();
    root->addChild(fromInput);
    EXPECT_FALSE(Scheduler::instance().isStepping());
    // Run between frames, not during a step, so this move gets its first step in the very next
    // frame.
    fromInput->runAction(MoveBy::create(1, {60, 0}));

    frames();
    EXPECT_TRUE(fromUpdate->launchedWhileStepping);
    EXPECT_NEAR(fromInput->getPositionX(), 1.0f, 1e-4f) << "full first step in the same frame";
    EXPECT_NEAR(fromUpdate->getPositionX(), 0.0f, 1e-6f) << "waits for the next frame";
    frames();
    EXPECT_NEAR(fromUpdate->getPositionX(), 1.0f, 1e-4f);

    // A 1/60 s delay started from a function in a step fires one frame later.
    int fired = 0;
    fromInput->runAction(CallFunction::create([&](Node* target) {
        target->runAction(
            Sequence::create({Delay::create(1.0f / 60), CallFunction::create([&] { ++fired; })}));
    }));
    // This frame only calls the function. The sequence it starts gets its first step in the next
    // frame, and that one step is all its delay needs.
    frames();
    EXPECT_EQ(fired, 0);
    frames();
    EXPECT_EQ(fired, 1);

    // The same for an action run on a node whose actions step later in this very step.
    Node* later = Node::create();
    root->addChild(later);
    // The long delay gives the node a running action before the step begins, so the new move joins
    // a node that is still to be visited. It must be held back all the same.
    later->runAction(Delay::create(10));
    fromInput->runAction(CallFunction::create([later] {
        later->runAction(MoveBy::create(1, {0, 60}));
    }));
    frames();
    EXPECT_EQ(later->getPositionY(), 0.0f);
    frames();
    EXPECT_NEAR(later->getPositionY(), 1.0f, 1e-4f);
}

// Waiting nodes must lose no progress and must not catch up either: 10 frames outside the tree and
// 10 while paused leave the position where it was, and each 10 active frames add 10 units.
TEST_F(SchedulerTest, PausedAndNotRunningNodesWaitAndCarryOn) {
    ProbeNode* node = ProbeNode::create(&log, 1);
    Node* child = Node::create();
    node->addChild(child);
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, 0, "tick");
    node->scheduleUpdate();
    node->runAction(MoveBy::create(1, {60, 0}));
    child->runAction(MoveBy::create(1, {60, 0}));
    frames(10);
    EXPECT_EQ(node->getPositionX(), 0.0f) << "not running yet";
    EXPECT_EQ(ticks, 0);

    root->addChild(node);
    frames(10);
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-3f);
    node->pause();
    frames(10);
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-3f);
    EXPECT_EQ(ticks, 10);
    // The child has been running for 20 frames, as its parent's pause did not reach it.
    EXPECT_NEAR(child->getPositionX(), 20.0f, 1e-3f) << "pausing a node leaves its children";
    node->resume();
    frames(10);
    EXPECT_NEAR(node->getPositionX(), 20.0f, 1e-3f);
    EXPECT_EQ(ticks, 20);
    // Updates kept to the same 20 active frames as the timer. Only matching entries are counted,
    // so anything else in the log does not matter.
    EXPECT_EQ(std::count(log.begin(), log.end(), "update 1"), 20);
}
