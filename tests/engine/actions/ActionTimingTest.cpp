/*
 * Runs actions on nodes in a live scene and checks, frame by frame, when they end and what they
 * have done to the node by then. A plain frames() call advances the scene by one step of 1/60 s,
 * so 30 frames stand for half a second and the expected numbers follow from that. Nodes are added
 * under the fixture's root, since actions advance only on nodes that are running. Intermediate
 * positions are compared with a tolerance, but the end points of relative actions must match to
 * the last bit.
 */
#include "../scene/SceneFixture.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>
#include <iomanip>
#include <string>
#include <vector>

using namespace engine;
using enginetest::SceneFixture;

namespace {

class ActionTimingTest : public SceneFixture {
  protected:
    Node* addNode() {
        Node* node = Node::create();
        root->addChild(node);
        return node;
    }
    // Frames until the node has no running action, at most `limit`.
    static int framesUntilIdle(Node* node, int limit = 1000) {
        // The limit keeps an action that never ends from hanging the test; the count returned is
        // then the limit itself. The default of 1000 leaves room for the longest action here, ten
        // seconds or 600 steps.
        int count = 0;
        while (node->numberOfRunningActions() > 0 && count < limit) {
            frames();
            ++count;
        }
        return count;
    }
};

void expectNear(Vec2 expected, Vec2 actual, const char* what) {
    EXPECT_NEAR(expected.x, actual.x, 1e-3f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-3f) << what;
}

// Compares without tolerance. Nine significant digits are enough to tell any two different floats
// apart, so a failure by a single bit still prints two different numbers.
void expectExactly(float expected, float actual, const char* what) {
    EXPECT_EQ(expected, actual) << std::setprecision(9) << what << ": " << actual << " for "
                                << expected;
}

} // namespace

TEST_F(ActionTimingTest, DelayEndsInTheStepWhereElapsedReachesItsDuration) {
    struct Case {
        float duration;
        int frames;
    };
    // A duration that is no whole number of steps rounds up: 0.02 s is 1.2 steps and takes 2
    // frames. A zero delay still needs one step to finish. The longer ones catch rounding in the
    // summed steps, which could end a delay one frame early or late.
    const Case cases[] = {{0.016666668f, 1}, {1.0f / 60, 1}, {0.05f, 3}, {0.2f, 12},
                          {0.5f, 30},        {0.8f, 48},     {0.9f, 54}, {1.0f, 60},
                          {2.0f, 120},       {0.0f, 1},      {0.02f, 2}};
    for (const Case& c : cases) {
        Node* node = addNode();
        node->runAction(Delay::create(c.duration));
        const int taken = framesUntilIdle(node);
        EXPECT_EQ(taken, c.frames)
            << "delay of " << c.duration << " s: expected " << c.frames << " frames, got " << taken;
        node->removeFromParent();
    }
}

TEST_F(ActionTimingTest, SequenceGivesEachChildItsShareOfTheTime) {
    Node* node = addNode();
    std::vector<int> calledAt;
    int frame = 0;
    node->runAction(Sequence::create({MoveBy::create(0.5f, {30, 0}),
                                      CallFunction::create([&] { calledAt.push_back(frame); }),
                                      MoveBy::create(0.25f, {0, 60}), Delay::create(0.25f),
                                      CallFunction::create([&] { calledAt.push_back(frame); })}));
    struct Expected {
        int frame;
        Vec2 position;
    };
    // The moves and the delay take 0.5 + 0.25 + 0.25 s, and the functions take no time. Frame 15
    // is half of the first move, frame 30 its end, frame 45 the end of the second move, and the
    // delay then holds the position until frame 60.
    const Expected expected[] = {{15, {15, 0}}, {30, {30, 0}}, {45, {30, 60}}, {60, {30, 60}}};
    for (const Expected& e : expected) {
        while (frame < e.frame) {
            // Counted up before the step runs, so that a function called during the step records
            // the number of the frame it runs in.
            ++frame;
            frames();
        }
        expectNear(e.position, node->getPosition(),
                   ("position after frame " + std::to_string(e.frame)).c_str());
    }
    // The functions run in the frames where their turn comes, not one late.
    EXPECT_EQ(calledAt, (std::vector<int>{30, 60}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTimingTest, SpawnRunsChildrenTogetherAndPadsTheShorter) {
    Node* node = addNode();
    int calls = 0;
    node->runAction(Spawn::create({MoveBy::create(1, {60, 0}), MoveBy::create(0.5f, {0, 30}),
                                   CallFunction::create([&] { ++calls; })}));
    // An action that was given no tag has the tag -1, which is how the spawn is found here. Its
    // duration is that of its longest child.
    EXPECT_FLOAT_EQ(node->getActionByTag(-1)->duration(), 1.0f);
    frames(15);
    // After 0.25 s the long move has done a quarter of 60 and the short one half of 30, so both
    // axes read 15.
    expectNear({15, 15}, node->getPosition(), "a quarter through");
    frames(15);
    expectNear({30, 30}, node->getPosition(), "half way: the short move is done");
    frames(15);
    expectNear({45, 30}, node->getPosition(), "three quarters: the short move waits");
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frames(15);
    expectNear({60, 30}, node->getPosition(), "the end");
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(calls, 1) << "an instant child runs once, not on every step of the spawn";
}

// The time left over when a round ends has to count towards the next one. If it were dropped, each
// 0.04 s round would take three whole steps and six frames would give 2 rounds, or 60, where 75 is
// expected.
TEST_F(ActionTimingTest, RepeatForeverCarriesTimeIntoTheNextRound) {
    // Rounds of 0.04 s against steps of 1/60 s: a round ends part-way through a step.
    Node* node = addNode();
    node->runAction(RepeatForever::create(MoveBy::create(0.04f, {30, 0})));
    frames(6); // 0.1 s = 2.5 rounds
    EXPECT_NEAR(node->getPositionX(), 75.0f, 1e-3f);
    frames(6); // 0.2 s = 5 rounds
    EXPECT_NEAR(node->getPositionX(), 150.0f, 1e-3f);

    Node* ticking = addNode();
    int ticks = 0;
    ticking->runAction(RepeatForever::create(
        Sequence::create({Delay::create(0.1f), CallFunction::create([&] { ++ticks; })})));
    // One step short of a full second: nine rounds have ended and the tenth is still in its delay.
    // Rounding errors piled up over the rounds would show here as a tick too early or, in the next
    // frame, too late.
    frames(59);
    EXPECT_EQ(ticks, 9);
    frames(1);
    EXPECT_EQ(ticks, 10) << "ten 0.1 s rounds end in the 60th 1/60 s step";
    EXPECT_EQ(ticking->numberOfRunningActions(), 1u);
}

TEST_F(ActionTimingTest, JumpByFollowsItsArcFormula) {
    // 1 s, delta (60, 30), height 20, 2 jumps: offset = (60t, 20·4f(1−f) + 30t), f = frac(2t).
    struct Case {
        int frames;
        Vec2 offset;
    };
    // After 10 frames t = 1/6 and f = 1/3, so the arc gives 20·4·(1/3)·(2/3) = 17.78 and the climb
    // 5, together 22.78. At 30 frames the first jump has just landed: f is 0 and only the climb of
    // 15 remains.
    const Case cases[] = {{10, {10, 22.777779f}}, {15, {15, 27.5f}},      {30, {30, 15}},
                          {45, {45, 42.5f}},      {50, {50, 42.777779f}}, {60, {60, 30}}};
    for (const Case& c : cases) {
        Node* node = addNode();
        node->setPosition(100, 200);
        node->runAction(JumpBy::create(1, {60, 30}, 20, 2));
        frames(c.frames);
        // The offset is added to a start away from the origin, so a jump that set absolute
        // positions would fail.
        expectNear(Vec2{100, 200} + c.offset, node->getPosition(),
                   ("jump after " + std::to_string(c.frames) + " frames").c_str());
        node->removeFromParent();
    }
}

TEST_F(ActionTimingTest, RelativeActionsEndExactlyOnTheirWholeOffset) {
    // Float steps must not leave a relative action a hair short of or past its end: a jump
    // that lands 0.00003 above the standing line misses a landing check made with <=.
    struct Case {
        const char* what;
        float duration;
        Vec2 delta;
        float height; // jumps only
        int jumps;    // 0: a move
        Vec2 start;
    };
    const Case cases[] = {
        {"a standard jump to the right", 0.9f, {80, 0}, 100, 1, {160, 54}},
        {"a standard jump to the left", 0.9f, {-80, 0}, 100, 1, {240, 54}},
        {"a jump of three arcs that climbs", 1.3f, {-33.3f, 17.7f}, 41, 3, {17, 1234.5f}},
        {"a ten-second cloud crossing", 10, {416, 0}, 0, 0, {-48, 1138}},
        {"a knocked-away enemy", 0.5f, {-569, 569}, 0, 0, {143.5f, 2045.25f}},
        {"a death fall", 0.8f, {0, -569}, 0, 0, {201.7f, 3001.3f}},
    };
    for (const Case& c : cases) {
        Node* node = addNode();
        node->setPosition(c.start);
        // The cast gives both branches of the conditional one pointer type.
        node->runAction(c.jumps > 0 ? static_cast<Action*>(
                                          JumpBy::create(c.duration, c.delta, c.height, c.jumps))
                                    : MoveBy::create(c.duration, c.delta));
        // Building this text is also what runs the action: framesUntilIdle steps the scene until
        // the node is idle. It must come before the position is read below.
        const std::string what =
            std::string(c.what) + " after " + std::to_string(framesUntilIdle(node)) + " frames";
        // The expected end is a single float addition of start and delta, so the action has to
        // land on that very value and not on a sum of many small steps.
        expectExactly(c.start.x + c.delta.x, node->getPositionX(), (what + ": x").c_str());
        expectExactly(c.start.y + c.delta.y, node->getPositionY(), (what + ": y").c_str());
        node->removeFromParent();
    }

    // Each row is duration, starting angle and turn. The turns are not reduced to one circle: from
    // -7.1 by 719.9 must end at their plain sum.
    const float turns[][3] = {{1.1f, 12.5f, -93.7f}, {0.7f, 12.5f, 33.3f}, {2.3f, -7.1f, 719.9f}};
    for (const auto& [duration, from, by] : turns) {
        Node* node = addNode();
        node->setRotation(from);
        node->runAction(RotateBy::create(duration, by));
        // As above, the scene is stepped while the message is put together, so the rotation is
        // final only after this statement.
        const std::string what = "a turn by " + std::to_string(by) + " after " +
                                 std::to_string(framesUntilIdle(node)) + " frames";
        expectExactly(from + by, node->getRotation(), what.c_str());
        node->removeFromParent();
    }
}

// Relative actions have to add their own change of each step to wherever the node is. If one of
// them wrote start plus offset instead, it would wipe out what the others did.
TEST_F(ActionTimingTest, ConcurrentRelativeMovesAddUp) {
    Node* node = addNode();
    node->runAction(MoveBy::create(1, {60, 0}));
    node->runAction(MoveBy::create(1, {0, 60}));
    node->runAction(MoveBy::create(0.5f, {30, 0}));
    node->runAction(JumpBy::create(1, {0, -30}, 10, 1));
    frames(30);
    // For x, half of 60 plus the finished 30 gives 60. For y, half of 60 less half of 30 gives 15,
    // and the jump is at the top of its arc, 10 higher.
    expectNear({60, 15 + 10}, node->getPosition(), "half way");
    // Something else moving the node meanwhile is kept, not overwritten.
    node->setPosition(node->getPosition() + Vec2{100, 0});
    frames(30);
    // From (160, 25) the second half adds 30 to x. On y the move adds 30, the jump's fall takes 15
    // and its arc gives back 10, which leaves 30.
    expectNear({190, 30}, node->getPosition(), "at the end");
}

TEST_F(ActionTimingTest, ScaleFadeRotateInterpolateFromTheStateAtStart) {
    Node* node = addNode();
    node->setScale(1.5f);
    node->setOpacity(55);
    node->setRotation(350);
    auto* grow = ScaleBy::create(0.5f, 2);
    // The reversed action halves what the first one doubled: 1.5 grows to 3 by frame 30 and is
    // back at 1.5 by frame 60.
    node->runAction(Sequence::create({grow, grow->reversed()}));
    node->runAction(FadeIn::create(1));
    node->runAction(RotateTo::create(0.5f, 10)); // the short way: +20°
    frames(15);
    EXPECT_NEAR(node->getScale(), 2.25f, 1e-4f);
    EXPECT_NEAR(node->getRotation(), 360.0f, 1e-3f);
    frames(15);
    EXPECT_NEAR(node->getScale(), 3.0f, 1e-4f);
    // The fade starts from the opacity the node had, not from 0: half way from 55 to 255 is 155.
    EXPECT_EQ(node->getOpacity(), 155);
    frames(30);
    EXPECT_NEAR(node->getScale(), 1.5f, 1e-4f);
    EXPECT_EQ(node->getOpacity(), 255);
    // The angle is left at 350 + 20 and not wrapped round to 10.
    EXPECT_NEAR(node->getRotation(), 370.0f, 1e-3f);

    Node* other = addNode();
    other->setOpacity(200);
    other->runAction(FadeOut::create(1));
    other->runAction(ScaleTo::create(0.5f, 2, 3));
    other->runAction(RotateBy::create(1, -90));
    // Two turns at once add up to -60 in all, so -30 is due half way.
    other->runAction(RotateBy::create(1, 30));
    frames(15);
    EXPECT_NEAR(other->getScaleX(), 1.5f, 1e-4f);
    EXPECT_NEAR(other->getScaleY(), 2.0f, 1e-4f);
    frames(15);
    EXPECT_EQ(other->getOpacity(), 100);
    EXPECT_NEAR(other->getRotation(), -30.0f, 1e-3f);
    frames(30);
    EXPECT_EQ(other->getOpacity(), 0);
    EXPECT_NEAR(other->getScaleX(), 2.0f, 1e-4f);
    EXPECT_NEAR(other->getScaleY(), 3.0f, 1e-4f);
    EXPECT_NEAR(other->getRotation(), -60.0f, 1e-3f);
}

TEST_F(ActionTimingTest, InstantActionsTakeEffectInTheirStep) {
    Node* node = addNode();
    Node* received = nullptr;
    const int captured = 7;
    int seen = 0;
    // Instant actions use up no time, so the delay starts in the very step that hides the node and
    // gets that step in full. It ends in frame 6, and everything listed after it takes effect in
    // that same frame.
    node->runAction(Sequence::create(
        {Hide::create(), Delay::create(0.1f), Show::create(), Place::create({5, 6}),
         CallFunction::create([&](Node* target) { received = target; }),
         CallFunction::create([&seen] { seen = captured; })}));
    EXPECT_TRUE(node->isVisible()) << "nothing happens before the first step";
    frames(1);
    EXPECT_FALSE(node->isVisible());
    frames(4);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(received, nullptr);
    frames(1);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), (Vec2{5, 6}));
    EXPECT_EQ(received, node);
    EXPECT_EQ(seen, 7);
}

TEST_F(ActionTimingTest, FunctionGetsItsTargetAsTheClassItNames) {
    Node* node = addNode();
    Sprite* sprite = Sprite::create();
    root->addChild(sprite);
    Sprite* spriteAsSprite = nullptr;
    Node* spriteAsNode = nullptr;
    // Starts as a non-null pointer so that the null expected at the end proves the function was
    // called and was handed null.
    Sprite* nodeAsSprite = sprite;
    sprite->runAction(CallFunction::create([&](Sprite* target) { spriteAsSprite = target; }));
    sprite->runAction(CallFunction::create([&](Node* target) { spriteAsNode = target; }));
    node->runAction(CallFunction::create([&](Sprite* target) { nodeAsSprite = target; }));
    frames(1);
    EXPECT_EQ(spriteAsSprite, sprite);
    EXPECT_EQ(spriteAsNode, sprite);
    EXPECT_EQ(nodeAsSprite, nullptr) << "a plain node is no sprite";
}

TEST_F(ActionTimingTest, ActionsAreFoundAndStoppedBySigned32BitTags) {
    Node* node = addNode();
    // The literal does not fit a signed int, hence the unsigned suffix and the cast. Lookup must
    // not treat negative tags as special, apart from -1 being what an untagged action carries.
    const int pressTag = static_cast<int>(0xC0C05002u); // negative as a signed 32-bit value
    Action* forever = node->runAction(RepeatForever::create(MoveBy::create(1, {60, 0})));
    forever->setTag(3);
    Action* press = node->runAction(ScaleTo::create(1, 2));
    press->setTag(pressTag);
    Action* untagged = node->runAction(Delay::create(5));
    // Tags are listed in the order in which the actions were run.
    EXPECT_EQ(node->runningActionTags(), (std::vector<int>{3, pressTag, -1}));
    EXPECT_EQ(node->getActionByTag(pressTag), press);
    EXPECT_EQ(node->getActionByTag(-1), untagged);
    EXPECT_EQ(node->getActionByTag(4), nullptr);

    // Stopped before any frame has run, so the scale must still be 1 later on.
    node->stopActionByTag(pressTag);
    EXPECT_EQ(node->runningActionTags(), (std::vector<int>{3, -1}));
    frames(30);
    EXPECT_NEAR(node->getScale(), 1.0f, 1e-6f) << "a stopped scale does not step";
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3f);
    node->stopAction(forever);
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    frames(30);
    // Half a second after everything was stopped the node is still where the endless move had left
    // it.
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3f);
}
