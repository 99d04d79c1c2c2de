/*
 * Turns the fraction of the duration into a frame index and gives the target a new frame only when
 * that index changes. start finds out whether the target shows frames and remembers the current
 * one. apply and stop depend on that, and do nothing to a target that shows none.
 */
#include "engine/actions/Animate.h"

#include "engine/actions/ActionTarget.h"
#include "engine/actions/FrameTarget.h"
#include "engine/base/ClassName.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

Animate* Animate::create(Animation* animation, bool restoreOriginalFrame) {
    assert(animation && "Animate of a null animation");
    auto* animate = new Animate(animation, restoreOriginalFrame);
    animate->autorelease();
    return animate;
}

Animate::Animate(Animation* animation, bool restore)
    : Action(animation->duration()), animation_(animation), restoreOriginalFrame_(restore) {}

void Animate::start(ActionTarget* target) {
    Action::start(target);
    // No index equals -1, so a restarted action sets its first frame again.
    shownIndex_ = -1;
    frames_ = dynamic_cast<FrameTarget*>(target);
    originalFrame_ = frames_ ? frames_->spriteFrame() : nullptr;
    if (!frames_) {
        LOG_WARN("engine", "animation run on a %s, which shows no sprite frames",
                 className(typeid(*target)).c_str());
    }
}

void Animate::stop() {
    if (restoreOriginalFrame_ && frames_ && originalFrame_) {
        frames_->setSpriteFrame(originalFrame_.get());
    }
    originalFrame_.reset();
    Action::stop();
}

void Animate::apply(float fraction) {
    const auto& frames = animation_->frames();
    if (frames.empty() || !frames_) {
        return;
    }
    const int perLoop = static_cast<int>(frames.size());
    // Loops of 0 count as 1, which keeps total at 1 or more and the clamp below valid.
    const int total = perLoop * static_cast<int>(std::max(1u, animation_->loops()));
    int index = total - 1;
    if (fraction < 1 && animation_->delayPerFrame() > 0) {
        const float time = fraction * duration();
        // The slack keeps rounding from showing a frame one step late: with a delay of 0.1, a time
        // of 0.19995 gives 2, not 1.
        const auto reached =
            static_cast<int>(std::floor((time + timeTolerance) / animation_->delayPerFrame()));
        index = std::clamp(reached, 0, total - 1);
    }
    // Folds the count over all loops into one: with 3 frames and 2 loops, index 4 is frame 1 and
    // the final 5 is frame 2.
    index %= perLoop;
    if (index != shownIndex_) {
        shownIndex_ = index;
        frames_->setSpriteFrame(frames[static_cast<std::size_t>(index)].get());
    }
}

} // namespace engine
