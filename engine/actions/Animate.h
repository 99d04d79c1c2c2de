#pragma once

#include "engine/actions/Action.h"
#include "engine/actions/Animation.h"
#include "engine/base/RefPtr.h"

namespace engine {

class FrameTarget;

// Plays an animation on a target that shows frames, a sprite (FrameTarget; other targets are
// left alone, with a warning). Frames change only in steps: frame i shows from i × delay on; the
// last frame stays at the end unless `restoreOriginalFrame` is set, in which case the frame
// shown before the start comes back when the action stops. Retains the animation.
class Animate : public Action {
  public:
    static Animate* create(Animation* animation, bool restoreOriginalFrame = false);
    void start(ActionTarget* target) override;
    void stop() override;
    void apply(float fraction) override;
    [[nodiscard]] Animation* animation() const { return animation_.get(); }

  private:
    Animate(Animation* animation, bool restore);
    RefPtr<Animation> animation_;
    // The target as one that shows frames (null for other targets), from the start on.
    FrameTarget* frames_ = nullptr;
    RefPtr<SpriteFrame> originalFrame_;
    bool restoreOriginalFrame_;
    int shownIndex_ = -1;
};

} // namespace engine
