/*
 * Gathers a frame's quads in one vector and hands each run of equal texture and blend mode to the
 * backend. Calls go beginFrame, submit, endFrame.
 */
#include "engine/render/Renderer.h"

namespace engine {

void Renderer::beginFrame(float windowWidth, float windowHeight, Color4B clearColor) {
    pending_.clear();
    batchStart_ = 0;
    pendingTexture_ = nullptr;
    stats_ = {};
    beginTarget(windowWidth, windowHeight, clearColor);
}

void Renderer::submit(const Texture* texture, BlendMode blend, const Quad& quad) {
    // Order is kept, so textures A, A, B, A make three batches.
    if (pending_.size() > batchStart_ && (texture != pendingTexture_ || blend != pendingBlend_)) {
        flush();
    }
    pendingTexture_ = texture;
    pendingBlend_ = blend;
    pending_.push_back(quad);
}

void Renderer::endFrame() {
    flush();
    endTarget();
    // Cleared only after endTarget, which can therefore still read frameQuads.
    pending_.clear();
    batchStart_ = 0;
    lastStats_ = stats_;
}

bool Renderer::readPixels(std::vector<std::uint8_t>&, int& width, int& height) {
    width = 0;
    height = 0;
    return false;
}

bool Renderer::readFrame(FramePixels& frame) {
    frame.layout = FramePixels::Layout::RgbaTopDown;
    return readPixels(frame.bytes, frame.width, frame.height);
}

void Renderer::flush() {
    const std::size_t count = pending_.size() - batchStart_;
    if (count == 0) {
        return;
    }
    // The pointer holds only until a later submit, which may reallocate pending_.
    drawBatch(pendingTexture_, pendingBlend_, pending_.data() + batchStart_, count);
    ++stats_.drawCalls;
    stats_.quads += count;
    // Drawn quads stay in pending_; only the start moves on.
    batchStart_ = pending_.size();
}

} // namespace engine
