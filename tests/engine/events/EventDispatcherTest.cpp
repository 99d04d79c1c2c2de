/*
 * Drives an event dispatcher with touches, keys and custom events over a small node tree and
 * checks who hears what, and in which order. Handlers append short strings to a log, which is
 * compared whole, so an extra call or a wrong order fails as well as a missing call. Listeners are
 * bound to a node or, for custom events, may stand alone. A node-bound listener depends on its
 * node being part of the running tree, which is why the fixture enters the root before a test adds
 * children.
 */
#include "engine/events/EventDispatcher.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Trace.h"
#include "engine/base/Value.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

class EventDispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = Node::create();
        // Called by hand because no scene runs here. Children added to a running root are running
        // too, and nodes that are not running get no touches or keys.
        root->onEnter();
    }
    void TearDown() override {
        // Listeners go first: they can keep nodes alive, and their handlers may refer to locals of
        // the test that has just ended. The final drain lets go of pooled nodes, so live node
        // counts in later tests are not disturbed.
        dispatcher.removeAllEventListeners();
        root->onExit();
        root.reset();
        AutoreleasePool::instance().drain();
    }

    // A running child of the root.
    Node* child(Node* parent, int z = 0) {
        // The caller gets a plain pointer without a reference of its own. The parent keeps the
        // node alive once the pool is drained.
        Node* node = Node::create();
        parent->addChild(node, z);
        return node;
    }

    // Logs "name:phase" for each handler call; began claims when `claims` says so.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool claims,
                                       bool swallows) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallows);
        // The name is captured by value because the handler outlives this call. The return value
        // decides whether this listener gets the finger's later phases.
        listener->onTouchBegan = [this, name, claims](Touch* touch, Event*) {
            log.push_back(name + ":began" + std::to_string(touch->getId()));
            return claims;
        };
        listener->onTouchMoved = [this, name](Touch* touch, Event*) {
            log.push_back(name + ":moved" + std::to_string(touch->getId()));
        };
        listener->onTouchEnded = [this, name](Touch* touch, Event*) {
            log.push_back(name + ":ended" + std::to_string(touch->getId()));
        };
        listener->onTouchCancelled = [this, name](Touch* touch, Event*) {
            log.push_back(name + ":cancelled" + std::to_string(touch->getId()));
        };
        // Ties the listener to the node, so its turn follows from the node's place in the tree at
        // the time of the touch.
        dispatcher.addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // Sends one phase for the finger with this id. Tests that care only about order leave the
    // position at the origin.
    void touch(TouchPhase phase, int id, Vec2 at = {0, 0}) {
        dispatcher.dispatchTouch(root.get(), phase, id, at);
    }

    // Belongs to one test, as gtest builds a new fixture for each, so the listener counts start
    // from zero.
    EventDispatcher dispatcher;
    RefPtr<Node> root;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(EventDispatcherTest, BeganGoesFrontMostFirstInReverseDrawOrder) {
    // Draw order: behind (z -1, behind the root), root, a, a1 (a's child), b (z 1).
    Node* behind = child(root.get(), -1);
    Node* a = child(root.get(), 0);
    Node* a1 = child(a, 0);
    Node* b = child(root.get(), 1);
    // Registered in a scrambled order: the order comes from the tree, not from registration.
    listen(a, "a", false, true);
    listen(behind, "behind", false, true);
    listen(b, "b", false, true);
    listen(root.get(), "root", false, true);
    listen(a1, "a1", false, true);

    // All five listeners ask to swallow but none claims, so the touch passes through to the last
    // one. Swallowing takes effect only together with a claim.
    touch(TouchPhase::Began, 1);
    EXPECT_EQ(log, (Log{"b:began1", "a1:began1", "a:began1", "root:began1", "behind:began1"}));

    // Moving a node in z changes its place at the next touch.
    log.clear();
    // The draw order becomes behind, root, b, a, a1. The child a1 moves along with its parent, and
    // the reverse of that order is expected below.
    a->setLocalZOrder(2);
    touch(TouchPhase::Began, 2);
    EXPECT_EQ(log, (Log{"a1:began2", "a:began2", "b:began2", "root:began2", "behind:began2"}));
}

TEST_F(EventDispatcherTest, ClaimersAloneHearTheRestAndSwallowingHidesTheTouch) {
    Node* back = child(root.get(), 0);
    Node* middle = child(root.get(), 1);
    Node* front = child(root.get(), 2);
    listen(back, "back", true, true);
    listen(middle, "middle", true, true);
    listen(front, "front", true, false); // claims but lets the ones behind see began

    // Front claims without swallowing, so middle is asked too. Middle claims and swallows, so back
    // never hears began. Both claimers then get moved and ended, still front to back.
    touch(TouchPhase::Began, 7, {1, 1});
    touch(TouchPhase::Moved, 7, {2, 2});
    touch(TouchPhase::Ended, 7, {3, 3});
    EXPECT_EQ(log, (Log{"front:began7", "middle:began7", "front:moved7", "middle:moved7",
                        "front:ended7", "middle:ended7"}));
    // An ended touch must be forgotten, or a later finger with the same id could reach the old
    // claimers.
    EXPECT_EQ(dispatcher.activeTouchCount(), 0u);

    // After the end, the finger's moves reach nobody.
    log.clear();
    touch(TouchPhase::Moved, 7);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventDispatcherTest, UnclaimedTouchesGetNoMovesAndEachFingerHasItsOwnClaimer) {
    Node* leftNode = child(root.get(), 0);
    Node* rightNode = child(root.get(), 1);
    // Each side claims only the fingers that go down on its half.
    for (auto [node, name, left] :
         {std::tuple{leftNode, "left", true}, std::tuple{rightNode, "right", false}}) {
        // The false passed here has no effect on the outcome, because the wrapper set below
        // returns its own answer.
        auto* listener = listen(node, name, false, true);
        // A copy of the logging handler, taken before it is replaced, so that the wrapper can
        // still call it.
        auto logBegan = listener->onTouchBegan;
        const bool claimsLeft = left; // clang 14 cannot capture a structured binding
        listener->onTouchBegan = [logBegan, claimsLeft](Touch* t, Event* e) {
            logBegan(t, e);
            // For x = 50 the comparison is true, so left claims and right refuses. For x = 250 it
            // is false, which matches right's claimsLeft, so right claims.
            return (t->getLocation().x < 160) == claimsLeft;
        };
    }
    touch(TouchPhase::Began, 1, {50, 10});
    touch(TouchPhase::Began, 2, {250, 10});
    touch(TouchPhase::Moved, 2, {260, 10});
    touch(TouchPhase::Moved, 1, {60, 10});
    touch(TouchPhase::Ended, 1, {60, 10});
    touch(TouchPhase::Cancelled, 2, {260, 10});
    // Right is in front and hears both began events. It swallows finger 2, so left never sees that
    // one. The moves come in the opposite order to the began events, yet each goes to its own
    // finger's claimer, and so does the cancel.
    EXPECT_EQ(log, (Log{"right:began1", "left:began1", "right:began2", "right:moved2",
                        "left:moved1", "left:ended1", "right:cancelled2"}));
}

TEST_F(EventDispatcherTest, TouchLocationsTrackTheFinger) {
    Node* node = child(root.get());
    auto* listener = listen(node, "n", true, true);
    std::vector<Vec2> seen;
    // Takes the place of the logging handler. Each move overwrites the three points, so those of
    // the last move are compared.
    listener->onTouchMoved = [&](Touch* t, Event*) {
        seen = {t->getLocation(), t->getPreviousLocation(), t->getStartLocation()};
    };
    touch(TouchPhase::Began, 1, {10, 20});
    touch(TouchPhase::Moved, 1, {15, 25});
    touch(TouchPhase::Moved, 1, {30, 5});
    // After the second move the previous location is that of the first move, {15, 25}, while the
    // start stays at {10, 20}.
    EXPECT_EQ(seen, (std::vector<Vec2>{{30, 5}, {15, 25}, {10, 20}}));
}

TEST_F(EventDispatcherTest, RemovedAndNotRunningNodesHearNothing) {
    Node* behind = child(root.get(), 0);
    Node* removed = child(root.get(), 1);
    RefPtr<Node> neverAdded = Node::create();
    listen(behind, "behind", true, true);
    listen(removed, "removed", true, true);
    listen(neverAdded.get(), "neverAdded", true, true);
    // This node was in front of behind and its listener would claim and swallow. If it were still
    // asked, behind would be missing from the log.
    removed->removeFromParent();

    touch(TouchPhase::Began, 1);
    EXPECT_EQ(log, (Log{"behind:began1"}));
}

TEST_F(EventDispatcherTest, ANodeRemovedInItsOwnHandlerGetsNothingMoreAndStaysValid) {
    Node* behind = child(root.get(), 0);
    Node* front = child(root.get(), 1);
    listen(behind, "behind", true, true);
    // Not swallowing matters here: behind must still get its began after front has left the tree.
    auto* listener = listen(front, "front", true, false);
    auto logBegan = listener->onTouchBegan;
    // Removal stops the node, so this returns true and claims the touch. The log shows that such a
    // claim brings no moved or ended once the node is out of the tree.
    listener->onTouchBegan = [logBegan, front](Touch* t, Event* e) {
        logBegan(t, e);
        front->removeFromParent();
        // Still readable here.
        return !front->isRunning();
    };

    touch(TouchPhase::Began, 1);
    touch(TouchPhase::Moved, 1);
    touch(TouchPhase::Ended, 1);
    EXPECT_EQ(log, (Log{"front:began1", "behind:began1", "behind:moved1", "behind:ended1"}));
}

TEST_F(EventDispatcherTest, HandlersMayRemoveAndAddListenersDuringADispatch) {
    Node* back = child(root.get(), 0);
    Node* front = child(root.get(), 1);
    auto* backListener = listen(back, "back", false, true);
    auto* frontListener = listen(front, "front", false, true);
    auto logBegan = frontListener->onTouchBegan;
    // The locals captured by reference are still alive, as the only dispatch happens inside this
    // test.
    frontListener->onTouchBegan = [&, logBegan](Touch* t, Event* e) {
        logBegan(t, e);
        // Back is next in line at this moment, so the dispatcher must notice the removal in the
        // middle of its round.
        dispatcher.removeEventListener(backListener);
        listen(back, "late", false, true);
        return false;
    };
    touch(TouchPhase::Began, 1);
    // The removed listener heard nothing; the one added meanwhile waits for the next touch.
    EXPECT_EQ(log, (Log{"front:began1"}));
    EXPECT_FALSE(backListener->isRegistered());
}

TEST_F(EventDispatcherTest, ANodeOnlyItsListenerKeepsIsLetGo) {
    // The baseline already counts the root made in SetUp.
    const std::size_t nodesBefore = Node::liveNodeCount();
    Node* node = Node::create();
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    dispatcher.addEventListenerWithSceneGraphPriority(listener, node);
    // Drops the pool's reference to the node, leaving the listener's as the one that holds it.
    AutoreleasePool::instance().drain();
    ASSERT_EQ(Node::liveNodeCount(), nodesBefore + 1) << "the listener keeps it so far";

    // A node the tree still owns is kept.
    Node* kept = child(root.get());
    dispatcher.addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne::create(), kept);
    AutoreleasePool::instance().drain();

    // Two nodes are live above the baseline here: the orphan and kept. The purge removes the
    // orphan together with its listener, so the count comes back to one, which is now kept.
    dispatcher.purgeOrphanedListeners();
    EXPECT_EQ(Node::liveNodeCount(), nodesBefore + 1);
    EXPECT_EQ(dispatcher.listenerCount(), 1u);
    EXPECT_EQ(dispatcher.listenerCountForTarget(kept), 1u);
}

TEST_F(EventDispatcherTest, RemovingATargetsListenersTakesItsSubtreeOnlyWhenRecursive) {
    Node* node = child(root.get());
    Node* behind = child(node, -1);
    // Sits two levels below node, with an unnamed node in between that has no listener. The
    // recursion has to pass through it.
    Node* grandchild = child(child(node, 1));
    Node* sibling = child(root.get());
    for (Node* each : {node, behind, grandchild, sibling}) {
        listen(each, "any", false, false);
    }
    // Four listeners were added and one goes, leaving three. Adding one to node again makes four,
    // and the recursive call then takes those of node, behind and grandchild, so sibling's is
    // left.
    dispatcher.removeEventListenersForTarget(node);
    EXPECT_EQ(dispatcher.listenerCountForTarget(node), 0u);
    EXPECT_EQ(dispatcher.listenerCount(), 3u);

    listen(node, "again", false, false);
    dispatcher.removeEventListenersForTarget(node, true);
    EXPECT_EQ(dispatcher.listenerCount(), 1u);
    EXPECT_EQ(dispatcher.listenerCountForTarget(sibling), 1u);
}

TEST_F(EventDispatcherTest, CustomEventsCarryUserDataAndAreTraced) {
    std::vector<std::string> trace;
    // The sink writes to a local vector, so the trace is closed before the test returns.
    Trace::openSink([&](std::string_view line) { trace.emplace_back(line); });
    std::vector<std::string> heard;
    dispatcher.addCustomEventListener("Result", [&](EventCustom* event) {
        // The user data has no type of its own. The cast holds because the dispatches below pass a
        // Value or nothing, and nothing arrives as null.
        auto* value = static_cast<Value*>(event->getUserData());
        heard.push_back(event->getEventName() + "=" +
                        (value ? (value->asBool() ? "true" : "false") : "none"));
    });
    dispatcher.addCustomEventListener("Other", [&](EventCustom*) { heard.push_back("other"); });

    RefPtr<Value> granted = Value::create(true);
    // The number 3 reads as true through asBool, but the trace writes its data as null: in this
    // test only the boolean value shows up there.
    RefPtr<Value> count = Value::create(3);
    dispatcher.dispatchCustomEvent("Result", granted.get());
    dispatcher.dispatchCustomEvent("Result");
    dispatcher.dispatchCustomEvent("Result", count.get());
    Trace::close();

    EXPECT_EQ(heard, (std::vector<std::string>{"Result=true", "Result=none", "Result=true"}));
    ASSERT_EQ(trace.size(), 3u);
    const char* expected[] = {R"("ev":"event","name":"Result","data":true})",
                              R"("ev":"event","name":"Result","data":null})",
                              R"("ev":"event","name":"Result","data":null})"};
    // Looks for a part of the line, since the frame and time at its front are not set by this
    // test.
    for (std::size_t i = 0; i < trace.size(); ++i) {
        EXPECT_NE(trace[i].find(expected[i]), std::string::npos)
            << "expected " << expected[i] << ", got " << trace[i];
    }
}

TEST_F(EventDispatcherTest, CustomListenersGoByThemselvesOrWithTheirNode) {
    Node* scene = child(root.get());
    Node* inner = child(scene);
    std::vector<std::string> heard;
    auto bind = [&](Node* node, const std::string& name) {
        auto* listener = EventListenerCustom::create(
            "Ping", [&heard, name](EventCustom*) { heard.push_back(name); });
        dispatcher.addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    };
    bind(scene, "scene");
    bind(inner, "inner");
    // Declared before it is assigned because the handler reads it by reference. It holds the
    // listener by the time an event arrives.
    EventListenerCustom* once = nullptr;
    once = dispatcher.addCustomEventListener("Ping", [&](EventCustom*) {
        heard.push_back("once");
        dispatcher.removeEventListener(once);
    });

    // In the first round once hears the event and removes itself while the dispatch is running.
    // The second round therefore reaches only scene and inner.
    dispatcher.dispatchCustomEvent("Ping");
    dispatcher.dispatchCustomEvent("Ping");
    EXPECT_EQ(heard, (std::vector<std::string>{"scene", "inner", "once", "scene", "inner"}));

    // Without recursion only the node's own listeners go.
    heard.clear();
    dispatcher.removeEventListenersForTarget(scene);
    dispatcher.dispatchCustomEvent("Ping");
    EXPECT_EQ(heard, (std::vector<std::string>{"inner"}));

    heard.clear();
    bind(scene, "scene");
    // Takes inner's listener along with scene's. The self-removing one is already gone, so none
    // are left.
    dispatcher.removeEventListenersForTarget(scene, true);
    dispatcher.dispatchCustomEvent("Ping");
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(dispatcher.listenerCount(), 0u);
}

TEST_F(EventDispatcherTest, KeysReachListenersOfRunningNodesOnly) {
    Node* running = child(root.get());
    // Never entered and never added to the tree, so it is not running. The RefPtr keeps it alive
    // meanwhile.
    RefPtr<Node> idle = Node::create();
    std::vector<std::string> heard;
    for (Node* node : {running, idle.get()}) {
        auto* keys = EventListenerKeyboard::create();
        const std::string name = node == running ? "running" : "idle";
        keys->onKeyPressed = [&heard, name](KeyCode key, Event*) {
            heard.push_back(name + (key == KeyCode::Back ? ":back" : ":other"));
        };
        keys->onKeyReleased = [&heard, name](KeyCode, Event*) { heard.push_back(name + ":up"); };
        dispatcher.addEventListenerWithSceneGraphPriority(keys, node);
    }
    // The flag selects the handler: true calls onKeyPressed and false calls onKeyReleased.
    dispatcher.dispatchKey(KeyCode::Back, true);
    dispatcher.dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"running:back", "running:up"}));
}
