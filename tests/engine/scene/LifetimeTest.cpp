/*
 * Compares the number of live reference-counted objects before and after nodes with actions come
 * and go, to show that neither side keeps the other alive too long. The count is taken first in
 * each test, because the fixture's own objects are already in it. A frame or a drain comes before
 * the final comparison, so that pending releases have taken place.
 */
#include "SceneFixture.h"
#include "engine/actions/Actions.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class LifetimeTest : public enginetest::SceneFixture {};

} // namespace

TEST_F(LifetimeTest, RemovalWithCleanupStopsForeverActionsOfTheWholeSubtree) {
    const std::size_t before = Ref::liveCount();
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    root->addChild(parent);
    // This action never finishes by itself, so only the cleanup on removal can release it and the
    // node it holds.
    grandchild->runAction(
        RepeatForever::create(Sequence::create({FadeOut::create(0.5f), FadeIn::create(0.5f)})));
    child->schedule([](float) {}, 0.1f, "blink");
    child->scheduleUpdate();
    frames(10);
    parent->removeFromParent();
    frames();
    EXPECT_EQ(Ref::liveCount(), before) << "the subtree and its actions are freed";
    EXPECT_EQ(Scheduler::instance().actionManager().totalCount(), 0u);
    EXPECT_EQ(Scheduler::instance().timerCount(), 0u);
    EXPECT_EQ(Scheduler::instance().updateCount(), 0u);
}

TEST_F(LifetimeTest, RunningActionKeepsItsTargetAlive) {
    const std::size_t before = Ref::liveCount();
    Node* node = Node::create();
    root->addChild(node);
    node->runAction(RepeatForever::create(MoveBy::create(1, {10, 0})));
    // Removed without cleanup: the action still holds the node, and waits (it is not running).
    node->removeFromParentAndCleanup(false);
    // These frames let the pool give up its reference, which leaves the action manager's as the
    // one that keeps the node alive.
    frames(5);
    ASSERT_GT(Ref::liveCount(), before);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_FALSE(node->isRunning());
    const float x = node->getPositionX();
    frames(5);
    EXPECT_EQ(node->getPositionX(), x);
    // Back in the tree, it carries on.
    root->addChild(node);
    frames(1);
    EXPECT_GT(node->getPositionX(), x);
    node->removeFromParentAndCleanup(false);
    // Drops the last thing holding the node, so the pointer must not be used after this.
    node->stopAllActions();
    frames();
    EXPECT_EQ(Ref::liveCount(), before);
}

TEST_F(LifetimeTest, FinishedActionsAndTheirTargetsAreReleased) {
    const std::size_t before = Ref::liveCount();
    Node* node = Node::create();
    root->addChild(node);
    node->runAction(Sequence::create({MoveBy::create(0.1f, {1, 1}), Delay::create(0.1f)}));
    node->runAction(Spawn::create({ScaleTo::create(0.1f, 2), FadeOut::create(0.2f)}));
    // Two actions run here, yet the manager counts once for the node and not once per action.
    EXPECT_EQ(node->referenceCount(), 3) << "parent, pool and the action manager";
    // Both actions last 0.2 seconds, the sequence as 0.1 + 0.1 and the spawn by its longer part,
    // which is 12 frames at 60 a second.
    frames(12);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->referenceCount(), 1) << "only the parent once the actions are done";
    node->removeFromParent();
    drain();
    EXPECT_EQ(Ref::liveCount(), before);
}
