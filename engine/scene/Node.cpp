/*
 * Keeps the scene tree: child lists sorted by z, the lifecycle calls that run down them, the
 * transforms up to world space, and drawing. Every addition ends in the three-argument addChild
 * and every removal from a living node in detachChild, which keep retain counts, parent pointers
 * and enter or exit calls in step. Drawing and the collection of event targets walk the same
 * sorted list in the same way, so both see one order. Actions and timers are not stored here but
 * handed to the shared Scheduler under this node.
 */
#include "engine/scene/Node.h"

#include "engine/actions/Action.h"
#include "engine/actions/Scheduler.h"
#include "engine/base/ClassName.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <typeinfo>

namespace engine {

namespace {

std::size_t liveNodes = 0;

// Multiplies two channels as fractions of 255, rounded to the nearest: 128 with 127 gives (16256 +
// 127) / 255 = 64. A value mixed with 255 comes back unchanged.
std::uint8_t mixed(std::uint8_t own, std::uint8_t parent) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(own) * parent + 127) / 255);
}

Scheduler& scheduler() {
    return Scheduler::instance();
}

} // namespace

Node* Node::create() {
    auto* node = new Node();
    node->autorelease();
    return node;
}

Node::Node() {
    ++liveNodes;
}

Node::~Node() {
    // A running action retains its node, so none can be left; callbacks do not retain.
    scheduler().unscheduleAll(this);
    // A child retained elsewhere outlives this node, so its parent pointer is cleared before the
    // release. No exit or cleanup call is made here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    --liveNodes;
}

std::size_t Node::liveNodeCount() {
    return liveNodes;
}

void Node::addChild(Node* child) {
    addChild(child, child ? child->localZOrder_ : 0, child ? child->tag_ : invalidTag);
}

void Node::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child ? child->tag_ : invalidTag);
}

// The child must have no parent yet; remove it from the old one first. Where asserts are compiled
// out, a bad call is ignored and leaves both nodes as they were.
void Node::addChild(Node* child, int localZOrder, int tag) {
    assert(child && "addChild of null");
    assert(child != this && "a node cannot be its own child");
    assert(!child->parent_ && "addChild of a node that already has a parent");
    if (!child || child == this || child->parent_) {
        return;
    }
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->tag_ = tag;
    insertChild(child);
    // Under a running parent the child enters at once, after it is fully linked. Otherwise it
    // waits for the parent's own onEnter to reach it.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// Reads the child's localZOrder_, so that must be set beforehand, and the list must already be
// sorted. Into z values -1, 0, 0, 5 a new 0 goes to index 3, in front of the older zeros.
void Node::insertChild(Node* child) {
    // After every sibling of the same z: equal z keeps the order of arrival.
    const auto at =
        std::upper_bound(children_.begin(), children_.end(), child->localZOrder_,
                         [](int z, const Node* sibling) { return z < sibling->localZOrder_; });
    children_.insert(at, child);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child->tag_ == tag) {
            return child;
        }
    }
    return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) {
        parent_->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child && child->parent_ == this) {
        detachChild(child, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        detachChild(child, cleanup);
    }
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // detachChild erases from children_, so the loop runs over a copy.
    const std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        // An exit callback of an earlier sibling may have taken this one away already; it is
        // then kept alive by the pool, so reading its parent is safe.
        if (child->parent_ == this) {
            detachChild(child, cleanup);
        }
    }
}

void Node::detachChild(Node* child, bool cleanup) {
    // Removal often happens inside the child's own callbacks (an action's function, an update):
    // the pool keeps it alive to the end of the frame.
    child->retain();
    child->autorelease();
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // With cleanup false the actions and callbacks stay registered, held while the node is not
    // running, so it can be added again and carry on.
    if (cleanup) {
        child->cleanup();
    }
    // The exit callbacks may have removed it themselves.
    const auto it = std::find(children_.begin(), children_.end(), child);
    // The search comes after the callbacks because they may change the list, which would
    // invalidate an earlier iterator. The release here gives back addChild's retain, and happens
    // only if the child is still listed.
    if (it != children_.end()) {
        children_.erase(it);
        child->parent_ = nullptr;
        child->release();
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    const auto it = std::find(children_.begin(), children_.end(), child);
    assert(it != children_.end() && "reorderChild of a node that is not a child");
    if (it == children_.end()) {
        return;
    }
    // Ownership, parent and running state are untouched, so no lifecycle call is made. The new z
    // is written while the child is out of the list, which keeps the rest sorted for insertChild.
    children_.erase(it);
    child->localZOrder_ = localZOrder;
    insertChild(child);
}

// Under a parent the change goes through reorderChild, since writing the field alone would leave
// the parent's list out of order.
void Node::setLocalZOrder(int localZOrder) {
    if (parent_) {
        parent_->reorderChild(this, localZOrder);
    } else {
        localZOrder_ = localZOrder;
    }
}

AffineTransform Node::nodeToParentTransform() const {
    const float radians = rotation_ * std::numbers::pi_v<float> / 180;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    // Clockwise rotation in a y-up space, after scaling, about the anchor.
    AffineTransform t;
    t.a = cosine * scaleX_;
    t.b = -sine * scaleX_;
    t.c = sine * scaleY_;
    t.d = cosine * scaleY_;
    const float anchorX = anchorPoint_.x * contentSize_.width;
    const float anchorY = anchorPoint_.y * contentSize_.height;
    // The translation puts the anchor exactly on position_. With content 100 by 40, anchor (0.5,
    // 0.5), scale 2, no rotation and position (200, 100), tx is 200 - 2 * 50 = 100 and ty is 100 -
    // 2 * 20 = 60.
    t.tx = position_.x - (t.a * anchorX + t.c * anchorY);
    t.ty = position_.y - (t.b * anchorX + t.d * anchorY);
    return t;
}

// Multiplies each ancestor's transform on from the outside, so the node's own applies first.
// Nothing is cached: every call walks to the root and reflects the current positions.
AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) {
        t = p->nodeToParentTransform().concat(t);
    }
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return nodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 localPoint) const {
    return nodeToWorldTransform().apply(localPoint);
}

// Covers this node's content size only, in the parent's space; children that stick out are not
// counted.
Rect Node::boundingBox() const {
    return nodeToParentTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

void Node::onEnter() {
    // Set before the children are visited: a child added during the loop is entered by addChild,
    // and being absent from the snapshot it is not entered again. The parent check skips children
    // removed meanwhile.
    running_ = true;
    const std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->onEnter();
        }
    }
}

void Node::onEnterTransitionDidFinish() {
    const std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::onExitTransitionDidStart() {
    const std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->onExitTransitionDidStart();
        }
    }
}

void Node::onExit() {
    // Cleared first, so a child added by an exit callback is not entered under a node that is
    // leaving.
    running_ = false;
    const std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->onExit();
        }
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    const std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) {
        if (child->parent_ == this) {
            child->cleanup();
        }
    }
}

Action* Node::runAction(Action* action) {
    assert(action && "runAction of null");
    if (action) {
        scheduler().actionManager().add(action, this, scheduler().currentStepNumber());
    }
    // Hands back the pointer it was given, so a caller can keep it for stopAction.
    return action;
}

void Node::stopAllActions() {
    scheduler().actionManager().removeAll(this);
}

void Node::stopAction(Action* action) {
    // An action that runs on another node is left alone.
    if (action && action->target() == this) {
        scheduler().actionManager().remove(action);
    }
}

void Node::stopActionByTag(int tag) {
    scheduler().actionManager().removeByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return scheduler().actionManager().getByTag(tag, this);
}

std::vector<int> Node::runningActionTags() const {
    return scheduler().actionManager().tags(this);
}

std::size_t Node::numberOfRunningActions() const {
    return scheduler().actionManager().count(this);
}

void Node::scheduleUpdate() {
    scheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    scheduler().unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    scheduler().schedule(this, key, std::move(callback), interval, false);
}

// Shares the scheduler call with schedule(): the delay is passed as the interval, and the final
// true makes it fire once.
void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    scheduler().schedule(this, key, std::move(callback), delay, true);
}

void Node::unschedule(const std::string& key) {
    scheduler().unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler().isScheduled(this, key);
}

void Node::unscheduleAllCallbacks() {
    scheduler().unscheduleAll(this);
}

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld,
                 std::uint8_t parentOpacity, Color3B parentColor) {
    // Hides the whole subtree, and leaves the displayed values as the last draw set them.
    if (!visible_) {
        return;
    }
    displayedOpacity_ = mixed(opacity_, parentOpacity);
    displayedColor_ = {mixed(color_.r, parentColor.r), mixed(color_.g, parentColor.g),
                       mixed(color_.b, parentColor.b)};
    const AffineTransform toWorld = parentToWorld.concat(nodeToParentTransform());
    // With cascading off, children start again from full opacity and white, which also cuts off
    // whatever the ancestors passed down.
    const std::uint8_t childOpacity = cascadeOpacity_ ? displayedOpacity_ : 255;
    const Color3B childColor = cascadeColor_ ? displayedColor_ : Color3B::white();

    // The index carries over from the first loop to the second. As the list is sorted by z, the
    // first loop stops at the first child that belongs in front of this node.
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
        children_[i]->visit(renderer, toWorld, childOpacity, childColor);
    }
    draw(renderer, toWorld);
    for (; i < children_.size(); ++i) {
        children_[i]->visit(renderer, toWorld, childOpacity, childColor);
    }
}

void Node::draw(Renderer&, const AffineTransform&) {}

// Mirrors the order of visit(), so later entries lie in front of earlier ones. Unlike visit() it
// does not skip invisible nodes.
void Node::appendInDrawOrder(std::vector<const EventTarget*>& order) const {
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
        children_[i]->appendInDrawOrder(order);
    }
    order.push_back(this);
    for (; i < children_.size(); ++i) {
        children_[i]->appendInDrawOrder(order);
    }
}

std::string Node::className() const {
    // The qualifier is needed because this method's name hides the free function. typeid on the
    // object gives its most derived class, not Node.
    return engine::className(typeid(*this));
}

} // namespace engine
