/*
 * Builds the list of retained frames and works out how long playing it takes.
 */
#include "engine/actions/Animation.h"

namespace engine {

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerFrame,
                             unsigned loops) {
    auto* animation = new Animation(delayPerFrame, loops);
    for (SpriteFrame* frame : frames) {
        animation->addFrame(frame);
    }
    animation->autorelease();
    return animation;
}

void Animation::addFrame(SpriteFrame* frame) {
    if (frame) {
        frames_.emplace_back(frame);
    }
}

// Worked out on each call, but Animate reads it only when created; 4 frames of 0.1 s in 2 loops
// give 0.8 s.
float Animation::duration() const {
    return static_cast<float>(frames_.size()) * delayPerFrame_ * static_cast<float>(loops_);
}

} // namespace engine
