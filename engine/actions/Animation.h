#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/media/SpriteFrame.h"

#include <vector>

namespace engine {

// Sprite frames shown in turn, each for `delayPerFrame` seconds, `loops` times over. Retains
// its frames.
class Animation : public Ref {
  public:
    // Null frames are skipped.
    static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerFrame,
                             unsigned loops = 1);

    void addFrame(SpriteFrame* frame);
    [[nodiscard]] const std::vector<RefPtr<SpriteFrame>>& frames() const { return frames_; }
    [[nodiscard]] float delayPerFrame() const { return delayPerFrame_; }
    [[nodiscard]] unsigned loops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    // frames × delay × loops.
    [[nodiscard]] float duration() const;

  private:
    Animation(float delayPerFrame, unsigned loops) : delayPerFrame_(delayPerFrame), loops_(loops) {}
    std::vector<RefPtr<SpriteFrame>> frames_;
    float delayPerFrame_;
    unsigned loops_;
};

} // namespace engine
