/*
 * Actions, updates and timers here remove nodes, stop actions or reschedule themselves while the
 * scheduler is in the middle of a step. The tests fix what must hold afterwards: whatever is
 * removed or stopped does nothing more, not even later in the same step, and whatever is started
 * new waits for the next frame. Counters that should stay at 0 show that the rest of a stopped
 * sequence or a removed node's update was not run.
 */
#include "../scene/SceneFixture.h"
#include "engine/actions/Actions.h"

#include <gtest/gtest.h>
#include <vector>

// Callbacks that change what the step is walking over. Run under the sanitizer build, these
// also prove that nothing freed is touched.

using namespace engine;

namespace {

class ReentrancyTest : public enginetest::SceneFixture {
  protected:
    Node* addNode() {
        Node* node = Node::create();
        root->addChild(node);
        return node;
    }
};

} // namespace

TEST_F(ReentrancyTest, FunctionRemovesItsOwnTargetMidSequence) {
    Node* node = addNode();
    int after = 0;
    // The sequence that removes the node has one action before it and one after it, so the node's
    // list of actions is being walked with work still to do when it is cleared.
    node->runAction(RepeatForever::create(MoveBy::create(1, {60, 0})));
    node->runAction(Sequence::create({Delay::create(0.1f), CallFunction::create([](Node* target) {
                                          target->removeFromParent();
                                      }),
                                      CallFunction::create([&] { ++after; })}));
    node->runAction(MoveBy::create(1, {0, 60}));
    // The delay of 0.1 s ends in the sixth step, and the function after it runs in that step.
    frames(6);
    EXPECT_EQ(root->childrenCount(), 0u);
    EXPECT_EQ(after, 0) << "the sequence stopped with its target's cleanup";
    // Further frames give a leftover entry for the removed node the chance to be stepped and so to
    // show up.
    frames(10);
    // The fixture checks that the node and every action were freed.
}

TEST_F(ReentrancyTest, FunctionRemovesASiblingThatStepsLaterInTheSameFrame) {
    Node* first = addNode();
    Node* second = addNode();
    second->runAction(MoveBy::create(1, {60, 0}));
    // The captured pointer does not keep the sibling alive; the scene does until this call removes
    // it.
    first->runAction(CallFunction::create([second] { second->removeFromParent(); }));
    frames();
    EXPECT_EQ(root->childrenCount(), 1u);

    // And a sibling with no actions, freed at once unless the pool keeps it.
    Node* third = addNode();
    int updates = 0;
    struct Counter : Node {
        int* count = nullptr;
        void update(float) override { ++*count; }
    };
    // The parent is left as the lasting owner once the pool lets go, so removal can free the node
    // within the step.
    auto* counted = new Counter();
    counted->count = &updates;
    counted->autorelease();
    root->addChild(counted);
    counted->scheduleUpdate();
    third->runAction(CallFunction::create([counted] { counted->removeFromParent(); }));
    // Actions run before updates within a step, so the node is gone before its update would have
    // its turn.
    frames();
    EXPECT_EQ(updates, 0) << "a node removed with cleanup earlier in the step gets no update";
}

TEST_F(ReentrancyTest, FunctionStopsTheActionThatIsRunningIt) {
    Node* node = addNode();
    int after = 0;
    Action* sequence = nullptr;
    sequence = node->runAction(
        Sequence::create({CallFunction::create([&](Node* target) { target->stopAction(sequence); }),
                          CallFunction::create([&] { ++after; })}));
    Action* forever = node->runAction(RepeatForever::create(
        Sequence::create({Delay::create(0.05f),
                          CallFunction::create([&](Node* target) { target->stopAllActions(); }),
                          CallFunction::create([&] { ++after; })})));
    static_cast<void>(forever);
    // The first frame stops only the sequence. The endless action is still inside its 0.05 s
    // delay, which lasts three steps, and remains as the one running action.
    frames();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    // The delay is over by now and the function has stopped the action from inside its own round,
    // so the counter behind it stays at 0.
    frames(3);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// The list is emptied and refilled while one of its own actions is running. The two new actions
// must survive that, and the move queued behind the sequence must not get its step in this frame.
TEST_F(ReentrancyTest, FunctionStopsEverythingAndStartsAnew) {
    Node* node = addNode();
    node->runAction(Sequence::create({CallFunction::create([](Node* target) {
        target->stopAllActions();
        target->runAction(MoveBy::create(1, {60, 0}));
        target->runAction(RepeatForever::create(RotateBy::create(1, 60)));
    })}));
    node->runAction(MoveBy::create(1, {0, 60}));
    frames();
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    EXPECT_EQ(node->getPosition(), (Vec2{0, 0})) << "the new actions wait for the next frame";
    frames();
    // One step of a one-second action over 60 units, and likewise over 60 degrees, is 1.
    EXPECT_NEAR(node->getPositionX(), 1.0f, 1e-4f);
    EXPECT_NEAR(node->getRotation(), 1.0f, 1e-4f);
}

TEST_F(ReentrancyTest, UpdatesAndTimersChangeTheSchedule) {
    struct Remover : Node {
        std::vector<Node*> toRemove;
        int updates = 0;
        void update(float) override {
            ++updates;
            for (Node* node : toRemove) {
                node->removeFromParent();
            }
            // Emptied so that a later update would not remove the same nodes again.
            toRemove.clear();
        }
    };
    auto* self = new Remover();
    self->autorelease();
    auto* later = new Remover();
    later->autorelease();
    root->addChild(self);
    root->addChild(later);
    self->scheduleUpdate();
    later->scheduleUpdate();
    // The node removes itself first and then goes on through its own list, so it has to stay alive
    // until its update returns.
    self->toRemove = {self, later};
    // Held here only to read the counts after the frame.
    self->retain();
    later->retain();
    frames();
    EXPECT_EQ(self->updates, 1);
    EXPECT_EQ(later->updates, 0) << "removed earlier in the step, so no update";
    EXPECT_EQ(root->childrenCount(), 0u);
    self->release();
    later->release();

    Node* node = addNode();
    std::vector<int> fired;
    node->schedule(
        [&](float) {
            // With an interval of 0 a timer fires in each frame, so without the unscheduling below
            // a 1 would be recorded in all three.
            fired.push_back(1);
            node->unschedule("one");
        },
        0, "one");
    node->schedule(
        [&](float) {
            fired.push_back(2);
            // Replaced from its own callback: the new function runs from the next frame on.
            node->schedule([&](float) { fired.push_back(3); }, 0, "two");
            // The callback still reads its captures here after replacing itself, so the function
            // being run has to outlive its replacement.
            node->scheduleUpdate();
        },
        0, "two");
    frames(3);
    // Frame 1 records 1 and 2; frames 2 and 3 each record a 3 from the replacement.
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3, 3}));
    EXPECT_TRUE(node->isUpdateScheduled());
}
