#pragma once

#include "engine/actions/ActionTarget.h"
#include "engine/events/EventTarget.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Action;
class Renderer;

// The scene graph's element. A node owns its children (addChild retains, removal releases);
// its parent pointer does not own. Children are kept in drawing order: ascending local z,
// equal z in insertion order; negative z draws behind the node itself. Actions and scheduled
// callbacks run on it as their ActionTarget; listeners are bound to it as their EventTarget.
class Node : public ActionTarget, public EventTarget {
  public:
    static constexpr int invalidTag = -1;

    static Node* create();
    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // Children
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    // The first child with that tag, or null.
    [[nodiscard]] Node* getChildByTag(int tag) const;
    // In drawing order.
    [[nodiscard]] const std::vector<Node*>& children() const { return children_; }
    [[nodiscard]] std::size_t childrenCount() const { return children_.size(); }
    [[nodiscard]] Node* getParent() const { return parent_; }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    // Moves the child behind every sibling of its new z (as if added last with that z).
    void reorderChild(Node* child, int localZOrder);

    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] int getTag() const { return tag_; }
    void setLocalZOrder(int localZOrder);
    [[nodiscard]] int getLocalZOrder() const { return localZOrder_; }

    // Geometry, in the parent's space (design units)
    void setPosition(Vec2 position) final { position_ = position; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    [[nodiscard]] Vec2 getPosition() const final { return position_; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    [[nodiscard]] float getPositionX() const { return position_.x; }
    [[nodiscard]] float getPositionY() const { return position_.y; }
    // Normalised: (0, 0) is the lower-left corner of the content, (1, 1) the upper right.
    void setAnchorPoint(Vec2 anchor) { anchorPoint_ = anchor; }
    [[nodiscard]] Vec2 getAnchorPoint() const { return anchorPoint_; }
    virtual void setContentSize(const Size& size) { contentSize_ = size; }
    [[nodiscard]] const Size& getContentSize() const { return contentSize_; }
    void setScale(float scale) { scaleX_ = scaleY_ = scale; }
    void setScale(float scaleX, float scaleY) final { scaleX_ = scaleX, scaleY_ = scaleY; }
    // scaleX when the two differ.
    [[nodiscard]] float getScale() const { return scaleX_; }
    void setScaleX(float scale) { scaleX_ = scale; }
    void setScaleY(float scale) { scaleY_ = scale; }
    [[nodiscard]] float getScaleX() const final { return scaleX_; }
    [[nodiscard]] float getScaleY() const final { return scaleY_; }
    // Degrees, clockwise.
    void setRotation(float degrees) final { rotation_ = degrees; }
    [[nodiscard]] float getRotation() const final { return rotation_; }

    // Content rectangle through nodeToParentTransform.
    [[nodiscard]] virtual Rect boundingBox() const;
    [[nodiscard]] AffineTransform nodeToParentTransform() const;
    [[nodiscard]] AffineTransform nodeToWorldTransform() const;
    [[nodiscard]] Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    [[nodiscard]] Vec2 convertToWorldSpace(Vec2 localPoint) const;

    // Appearance. Opacity and colour reach children only when the cascade flags are on; the
    // displayed values are what the last draw used (own value mixed with the cascading parent's).
    void setVisible(bool visible) final { visible_ = visible; }
    [[nodiscard]] bool isVisible() const { return visible_; }
    void setOpacity(std::uint8_t opacity) override { opacity_ = opacity; }
    [[nodiscard]] std::uint8_t getOpacity() const final { return opacity_; }
    virtual void setColor(Color3B color) { color_ = color; }
    [[nodiscard]] Color3B getColor() const { return color_; }
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    [[nodiscard]] bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }
    [[nodiscard]] bool isCascadeColorEnabled() const { return cascadeColor_; }
    [[nodiscard]] std::uint8_t displayedOpacity() const { return displayedOpacity_; }
    [[nodiscard]] Color3B displayedColor() const { return displayedColor_; }

    // Lifecycle, each called down the tree (the node first, then its children). Overrides call
    // the base. A node is running between onEnter and onExit.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    [[nodiscard]] bool isRunning() const final { return running_; }
    // Stops the actions and scheduled callbacks of this node and its whole subtree.
    virtual void cleanup();

    // Actions. A running action retains this node; they step only while the node is running
    // and not paused.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    // Stops the first running action with that tag.
    void stopActionByTag(int tag);
    [[nodiscard]] Action* getActionByTag(int tag) const;
    // In the order they were run, for dumps.
    [[nodiscard]] std::vector<int> runningActionTags() const;
    [[nodiscard]] std::size_t numberOfRunningActions() const;

    // Scheduling. Callbacks fire only while the node is running and not paused; they do not
    // retain the node (cleanup and the destructor unschedule them).
    void scheduleUpdate();
    void unscheduleUpdate();
    void update(float dt) override;
    // Fires when `interval` seconds have accumulated (0: every frame), at most once a frame,
    // with the time since it last fired. Scheduling a key again replaces its callback and
    // interval and keeps the accumulated time.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    template <class T>
    void schedule(void (T::*method)(float), float interval, const std::string& key) {
        T* self = static_cast<T*>(this);
        schedule([self, method](float dt) { (self->*method)(dt); }, interval, key);
    }
    // Fires once after `delay` seconds, then unschedules itself.
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    [[nodiscard]] bool isScheduled(const std::string& key) const;
    // Timers and the per-frame update.
    void unscheduleAllCallbacks();
    // Holds this node's own actions and callbacks (not its children's) until resume.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    [[nodiscard]] bool isPaused() const final { return paused_; }

    // Drawing. Draws nothing when invisible; otherwise children of negative z, then draw(), then
    // the other children. Order is kept on insertion, so nothing is sorted here.
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
               Color3B parentColor);
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld);

    // The dynamic class name without namespace ("Sprite", "GameScene"), for dumps.
    [[nodiscard]] std::string className() const;
    // Nodes alive right now, for statistics.
    [[nodiscard]] static std::size_t liveNodeCount();

  private:
    Ref& reference() final { return *this; }
    void appendInDrawOrder(std::vector<const EventTarget*>& order) const final;

    void insertChild(Node* child);
    void detachChild(Node* child, bool cleanup);

    std::vector<Node*> children_;
    Node* parent_ = nullptr;
    int tag_ = invalidTag;
    int localZOrder_ = 0;

    Vec2 position_;
    Vec2 anchorPoint_{0.5f, 0.5f};
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;

    bool visible_ = true;
    bool running_ = false;
    bool paused_ = false;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;
    std::uint8_t opacity_ = 255;
    std::uint8_t displayedOpacity_ = 255;
    Color3B color_;
    Color3B displayedColor_;
};

} // namespace engine
