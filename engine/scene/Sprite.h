#pragma once

#include "engine/actions/FrameTarget.h"
#include "engine/base/RefPtr.h"
#include "engine/media/SpriteFrame.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {

// A node that shows one sprite frame as one quad. Its content size is the frame's untrimmed
// size in design units; trimmed and rotated frames draw where the untrimmed picture would.
// The sprite retains its frame; animations show theirs through it as their FrameTarget.
class Sprite : public Node, public FrameTarget {
  public:
    // Shows nothing until a frame is set.
    static Sprite* create();
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // An unknown name gives a 16 x 16 magenta placeholder (logged), never null.
    static Sprite* createWithSpriteFrameName(const std::string& name);
    bool init() override { return true; }
    // False for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    // False (and a placeholder) for an unknown name.
    virtual bool initWithSpriteFrameName(const std::string& name);

    // Null keeps the current frame. Sets the content size from the frame.
    void setSpriteFrame(SpriteFrame* frame) final;
    void setDisplayFrame(SpriteFrame* frame) { setSpriteFrame(frame); }
    [[nodiscard]] SpriteFrame* spriteFrame() const final { return frame_.get(); }
    // Empty when no frame is shown (including the placeholder).
    [[nodiscard]] std::string displayedFrameName() const;
    [[nodiscard]] bool isFrameDisplayed(const SpriteFrame* frame) const;
    [[nodiscard]] bool isPlaceholder() const { return placeholder_; }

    // Mirroring changes the picture, not the bounding box.
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    [[nodiscard]] bool isFlippedX() const { return flippedX_; }
    [[nodiscard]] bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    // The quad draw() submits, for tests and tools.
    [[nodiscard]] Quad quad(const AffineTransform& nodeToWorld) const;

  private:
    void becomePlaceholder();

    RefPtr<SpriteFrame> frame_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    bool placeholder_ = false;
};

} // namespace engine
