/*
 * Fades one scene into another by deriving a cover's opacity and both scenes' visibility from
 * elapsed time. A run starts with begin, moves on with each advance, and closes with either finish
 * or abandon. Both scenes stay retained until then, so neither can die in the middle of the fade.
 */
#include "engine/scene/FadeTransition.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

FadeTransition* FadeTransition::create(float seconds, Scene* incoming) {
    auto* transition = new FadeTransition();
    if (!transition->initWithDuration(seconds, incoming)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

bool FadeTransition::initWithDuration(float seconds, Scene* incoming) {
    if (!incoming) {
        LOG_ERROR("engine", "FadeTransition: no incoming scene");
        return false;
    }
    if (!Scene::init()) {
        return false;
    }
    duration_ = std::max(0.0f, seconds);
    incoming_ = incoming;
    cover_ = ColorLayer::create(Color4B{0, 0, 0, 0});
    return cover_ != nullptr;
}

void FadeTransition::begin(Scene* outgoing) {
    outgoing_ = outgoing;
    // Hides the incoming scene before it enters.
    applyProgress();
    if (outgoing_) {
        outgoing_->onExitTransitionDidStart();
    }
    incoming_->onEnter();
}

bool FadeTransition::advance(float dt) {
    elapsed_ += dt;
    applyProgress();
    // Summed steps carry rounding error; the tolerance keeps a total just short of the duration
    // from costing another frame.
    return elapsed_ + Action::timeTolerance >= duration_;
}

void FadeTransition::applyProgress() {
    // A zero duration counts as complete, which also avoids a division by zero. With a duration of
    // 1, elapsed 0.25 gives blackness 0.5 and opacity 128; elapsed 0.75 gives the same opacity
    // over the incoming scene.
    const double progress = duration_ > 0 ? std::min(1.0, elapsed_ / duration_) : 1.0;
    const bool firstHalf = progress < 0.5;
    const double blackness = firstHalf ? progress * 2 : (1 - progress) * 2;
    cover_->setOpacity(static_cast<std::uint8_t>(std::lround(255 * blackness)));
    if (outgoing_) {
        outgoing_->setVisible(firstHalf);
    }
    incoming_->setVisible(!firstHalf);
}

RefPtr<Scene> FadeTransition::finish() {
    RefPtr<Scene> incoming = incoming_;
    incoming->setVisible(true);
    incoming->onEnterTransitionDidFinish();
    if (outgoing_) {
        // Undoes the hiding done by the second half, since the scene object may outlive the fade.
        outgoing_->setVisible(true);
        outgoing_->onExit();
        outgoing_->cleanup();
        outgoing_.reset();
    }
    incoming_.reset();
    return incoming;
}

void FadeTransition::abandon() {
    for (RefPtr<Scene>* scene : {&outgoing_, &incoming_}) {
        if (*scene) {
            if ((*scene)->isRunning()) {
                (*scene)->onExit();
            }
            (*scene)->cleanup();
            scene->reset();
        }
    }
}

void FadeTransition::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // Invisible scenes draw nothing, so only the half's scene shows.
    for (const RefPtr<Scene>& scene : {outgoing_, incoming_}) {
        if (scene) {
            scene->visit(renderer, nodeToWorld, 255, Color3B::white());
        }
    }
    cover_->visit(renderer, nodeToWorld, 255, Color3B::white());
}

} // namespace engine
