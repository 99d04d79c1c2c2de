/*
 * Averages the frame rate over spans of at least half a second and writes it with the draw and
 * node counts into a label. Frames are reported one by one, and most calls in a span only add to
 * the running time and count.
 */
#include "engine/scene/StatsOverlay.h"

#include "engine/scene/Label.h"

#include <cstdio>

namespace engine {

namespace {
constexpr float refreshSeconds = 0.5f;
}

StatsOverlay* StatsOverlay::create(const std::string& fontPath, float fontSize) {
    auto* overlay = new StatsOverlay();
    if (!overlay->initWithFont(fontPath, fontSize)) {
        delete overlay;
        return nullptr;
    }
    overlay->autorelease();
    return overlay;
}

bool StatsOverlay::initWithFont(const std::string& fontPath, float fontSize) {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0, 0});
    setPosition(2, 2);
    label_ =
        Label::create("FPS --\nDraws 0\nNodes 0", fontPath, fontSize, Size{}, TextAlignment::Left);
    if (!label_) {
        return false;
    }
    label_->setAnchorPoint({0, 0});
    label_->setColor({255, 255, 0});
    addChild(label_);
    return true;
}

void StatsOverlay::frameDrawn(float realSeconds, const RenderStats& stats, std::size_t nodeCount) {
    elapsed_ += realSeconds;
    ++frames_;
    // The first frame shows its counts at once; the rate needs half a second of frames.
    if (elapsed_ < refreshSeconds && shown_) {
        return;
    }
    if (elapsed_ >= refreshSeconds) {
        // 30 frames in 0.5 seconds give 60. Time and count restart together so the next average
        // covers only new frames.
        fps_ = static_cast<float>(frames_) / elapsed_;
        elapsed_ = 0;
        frames_ = 0;
    }
    shown_ = true;
    char rate[16] = "--";
    if (fps_ > 0) {
        std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(fps_));
    }
    // Large enough for the longest text: 15 characters of rate, two 20-digit counts and the fixed
    // words.
    char text[96];
    std::snprintf(text, sizeof text, "FPS %s\nDraws %zu\nNodes %zu", rate, stats.drawCalls,
                  nodeCount);
    label_->setString(text);
}

void StatsOverlay::drawOverlay(Renderer& renderer) {
    // Starts from an identity transform, full opacity and white, so nothing is inherited from the
    // scene.
    visit(renderer, AffineTransform::identity(), 255, Color3B::white());
}

const std::string& StatsOverlay::text() const {
    return label_->getString();
}

} // namespace engine
