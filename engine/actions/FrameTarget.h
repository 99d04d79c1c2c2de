#pragma once

namespace engine {

class SpriteFrame;

// A target that shows sprite frames (a sprite): Animate sets its frames through this. Other
// targets show none, and an animation run on them changes nothing.
class FrameTarget {
  public:
    [[nodiscard]] virtual SpriteFrame* spriteFrame() const = 0;
    virtual void setSpriteFrame(SpriteFrame* frame) = 0;

  protected:
    ~FrameTarget() = default;
};

} // namespace engine
