#include "engine/render/Renderer.h"

namespace engine {

void Renderer::beginFrame(float windowWidth, float windowHeight, Color4B clearColor) {
    pending_.clear();
    pendingTexture_ = nullptr;
    stats_ = {};
    beginTarget(windowWidth, windowHeight, clearColor);
}

void Renderer::submit(const Texture* texture, BlendMode blend, const Quad& quad) {
    if (!pending_.empty() && (texture != pendingTexture_ || blend != pendingBlend_)) {
        flush();
    }
    pendingTexture_ = texture;
    pendingBlend_ = blend;
    pending_.push_back(quad);
}

void Renderer::endFrame() {
    flush();
    endTarget();
    lastStats_ = stats_;
}

bool Renderer::readPixels(std::vector<std::uint8_t>&, int& width, int& height) {
    width = 0;
    height = 0;
    return false;
}

void Renderer::flush() {
    if (pending_.empty()) {
        return;
    }
    drawBatch(pendingTexture_, pendingBlend_, pending_.data(), pending_.size());
    ++stats_.drawCalls;
    stats_.quads += pending_.size();
    pending_.clear();
}

} // namespace engine
