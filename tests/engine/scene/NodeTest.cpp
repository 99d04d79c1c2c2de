/*
 * Checks the scene tree's basic rules: child order, transforms, enter and exit calls, and how
 * opacity and colour pass from parent to child. Probe nodes write their tag into a shared log when
 * they are drawn, entered or exited, which turns the order of a walk through the tree into a list
 * that can be compared. Tests about running nodes attach them to the fixture's root, while the
 * others build loose trees and visit or measure them directly.
 */
#include "SceneFixture.h"
#include "engine/render/Renderer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;
using enginetest::ProbeNode;

namespace {

class NodeTest : public enginetest::SceneFixture {
  protected:
    std::vector<std::string> log;

    // Gives the tags in list order, which is also the order of drawing, from back to front.
    std::vector<int> childTags(const Node* parent) const {
        std::vector<int> tags;
        for (const Node* child : parent->children()) {
            tags.push_back(child->getTag());
        }
        return tags;
    }
};

} // namespace

TEST_F(NodeTest, ChildrenKeepZOrderWithInsertionOrderForEqualZ) {
    ProbeNode* parent = ProbeNode::create(&log, 0);
    // Tags are i + 1, so z -1 holds 2 and 5, z 0 holds 1, 4 and 7, z 1 holds 6 and z 2 holds 3.
    const int zs[] = {0, -1, 2, 0, -1, 1, 0};
    for (int i = 0; i < 7; ++i) {
        parent->addChild(ProbeNode::create(&log, i + 1), zs[i]);
    }
    EXPECT_EQ(childTags(parent), (std::vector<int>{2, 5, 1, 4, 7, 6, 3}));

    // Child 1 has z 0 already, yet the call moves it after 4 and 7. In the list, "behind" means
    // later, so a reordered child is drawn over the siblings of equal z.
    parent->reorderChild(parent->getChildByTag(1), 0);
    parent->getChildByTag(3)->setLocalZOrder(-1);
    EXPECT_EQ(childTags(parent), (std::vector<int>{2, 5, 3, 4, 7, 1, 6}))
        << "a reordered child goes behind the siblings of its new z";

    NullRenderer renderer;
    log.clear();
    parent->getChildByTag(4)->setVisible(false);
    // The parent is in no running tree, so the visit hands it the values a parent would: no
    // transform, full opacity and white. Its own entry is "draw 0".
    parent->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
    EXPECT_EQ(log, (std::vector<std::string>{"draw 2", "draw 5", "draw 3", "draw 0", "draw 7",
                                             "draw 1", "draw 6"}))
        << "negative z behind the parent, the rest in front, invisible ones skipped";

    parent->removeChildByTag(5);
    parent->removeChild(parent->getChildByTag(2));
    EXPECT_EQ(childTags(parent), (std::vector<int>{3, 4, 7, 1, 6}));
    EXPECT_EQ(parent->getChildByTag(42), nullptr);
    parent->removeAllChildren();
    EXPECT_EQ(parent->childrenCount(), 0u);
}

TEST_F(NodeTest, BoundingBoxIsTheContentRectThroughTheTransform) {
    struct Case {
        const char* name;
        Vec2 anchor;
        float scaleX, scaleY, rotation;
        Rect expected;
    };
    // Content 40 × 20 at (100, 50).
    const Case cases[] = {
        {"centre anchor", {0.5f, 0.5f}, 1, 1, 0, {80, 40, 40, 20}},
        {"corner anchor, doubled", {0, 0}, 2, 2, 0, {100, 50, 80, 40}},
        {"top-right anchor, half", {1, 1}, 0.5f, 0.5f, 0, {80, 40, 20, 10}},
        {"separate scales", {0.5f, 0.5f}, 2, 0.5f, 0, {60, 45, 80, 10}},
        {"quarter turn clockwise", {0.5f, 0.5f}, 1, 1, 90, {90, 30, 20, 40}},
        {"quarter turn about the corner", {0, 0}, 1, 1, 90, {100, 10, 20, 40}},
        {"negative scale", {0, 0}, -1, 1, 0, {60, 50, 40, 20}},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setContentSize({40, 20});
        node->setPosition(100, 50);
        node->setAnchorPoint(c.anchor);
        node->setScaleX(c.scaleX);
        node->setScaleY(c.scaleY);
        node->setRotation(c.rotation);
        const Rect box = node->boundingBox();
        const Rect& e = c.expected;
        // The sine and cosine of a quarter turn are not exact in float, so the edges are compared
        // with a margin.
        const float tolerance = 1e-3f;
        EXPECT_TRUE(std::abs(box.minX() - e.minX()) < tolerance &&
                    std::abs(box.minY() - e.minY()) < tolerance &&
                    std::abs(box.size.width - e.size.width) < tolerance &&
                    std::abs(box.size.height - e.size.height) < tolerance)
            << c.name << ": expected (" << e.minX() << ", " << e.minY() << ", " << e.size.width
            << ", " << e.size.height << "), got (" << box.minX() << ", " << box.minY() << ", "
            << box.size.width << ", " << box.size.height << ")";
    }
}

TEST_F(NodeTest, ConvertsBetweenNodeAndWorldSpaceThroughTheParents) {
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    child->setPosition(10, 0);
    child->setRotation(90); // clockwise: local +x points down
    parent->addChild(child);
    root->addChild(parent);

    // The child turns (1, 0) into (0, -1) and moves it to (10, -1); the parent doubles that to
    // (20, -2) and adds (100, 100), giving (120, 98).
    const Vec2 world = child->convertToWorldSpace({1, 0});
    EXPECT_NEAR(world.x, 120.0f, 1e-4f);
    EXPECT_NEAR(world.y, 98.0f, 1e-4f);
    const Vec2 back = child->convertToNodeSpace({120, 98});
    EXPECT_NEAR(back.x, 1.0f, 1e-4f);
    EXPECT_NEAR(back.y, 0.0f, 1e-4f);
}

TEST_F(NodeTest, LifecycleRunsDownTheTreeAndAddingToARunningParentEnters) {
    ProbeNode* parent = ProbeNode::create(&log, 1);
    ProbeNode* child = ProbeNode::create(&log, 2);
    parent->addChild(child);
    EXPECT_TRUE(log.empty()) << "nothing enters outside a running tree";
    root->addChild(parent);
    EXPECT_TRUE(child->isRunning());
    // Joins a child that is already running, so it enters during addChild() and not with the
    // others.
    ProbeNode* late = ProbeNode::create(&log, 3);
    child->addChild(late);
    EXPECT_TRUE(late->isRunning());
    parent->removeFromParent();
    EXPECT_FALSE(late->isRunning());
    // Parents come before their children on the way in and on the way out.
    EXPECT_EQ(log, (std::vector<std::string>{"enter 1", "enter 2", "enter 3", "exit 1", "exit 2",
                                             "exit 3"}));
}

TEST_F(NodeTest, OpacityAndColourReachChildrenOnlyWhenCascading) {
    struct Case {
        bool cascadeOpacity, cascadeColor;
        std::uint8_t childOpacity;
        Color3B childColor;
    };
    // Parent: opacity 128, colour (255, 128, 0). Child: opacity 128, colour (128, 255, 255).
    const Case cases[] = {
        {false, false, 128, {128, 255, 255}},
        {true, false, 64, {128, 255, 255}},
        {false, true, 128, {128, 128, 0}},
        {true, true, 64, {128, 128, 0}},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        Node* child = Node::create();
        parent->addChild(child);
        parent->setOpacity(128);
        parent->setColor({255, 128, 0});
        child->setOpacity(128);
        child->setColor({128, 255, 255});
        parent->setCascadeOpacityEnabled(c.cascadeOpacity);
        parent->setCascadeColorEnabled(c.cascadeColor);
        NullRenderer renderer;
        parent->visit(renderer, AffineTransform::identity(), 255, Color3B::white());
        const Color3B shown = child->displayedColor();
        EXPECT_EQ(child->displayedOpacity(), c.childOpacity)
            << "cascade " << c.cascadeOpacity << "/" << c.cascadeColor;
        EXPECT_TRUE(shown == c.childColor)
            << "cascade " << c.cascadeOpacity << "/" << c.cascadeColor << ": got colour "
            << int(shown.r) << "," << int(shown.g) << "," << int(shown.b);
        // The switches govern what children receive; the parent's own opacity applies in all four
        // cases.
        EXPECT_EQ(parent->displayedOpacity(), 128);
    }
}

TEST_F(NodeTest, ClassNameNamesTheDynamicType) {
    Node* node = Node::create();
    ProbeNode* probe = ProbeNode::create(&log, 1);
    EXPECT_EQ(node->className(), "Node");
    EXPECT_EQ(probe->className(), "ProbeNode");
    // Nodes made earlier are counted too, so the test compares the difference. The new node counts
    // although it has no parent.
    const std::size_t before = Node::liveNodeCount();
    Node::create();
    EXPECT_EQ(Node::liveNodeCount(), before + 1);
}
