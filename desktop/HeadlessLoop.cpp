#include "desktop/HeadlessLoop.h"

#include "desktop/QuitRequest.h"
#include "desktop/SceneCapture.h"
#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"

namespace desktop {

HeadlessLoop::HeadlessLoop(int pixelWidth, int pixelHeight)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight) {}

HeadlessLoop::~HeadlessLoop() = default;

engine::OffscreenRenderer* HeadlessLoop::offscreen() {
    // Made on the first capture only: most runs never need pixels.
    if (!offscreen_) {
        offscreen_ = engine::OffscreenRenderer::create(pixelWidth_, pixelHeight_);
    }
    return offscreen_.get();
}

bool HeadlessLoop::stepFrame() {
    if (QuitRequest::requested()) {
        return false;
    }
    runBeforeStep();
    engine::Director& director = engine::Director::instance();
    engine::ScreenCapture& capture = engine::ScreenCapture::instance();
    const std::uint64_t framesBefore = director.frameCount();
    engine::Renderer* renderer = &nullRenderer_;
    if (capture.hasPendingRequest()) {
        if (engine::OffscreenRenderer* pixels = offscreen()) {
            renderer = pixels;
        }
    }
    director.stepFrame(*renderer);
    if (director.frameCount() == framesBefore || !capture.hasPendingRequest()) {
        return true;
    }
    // Asked for during this very frame (a host callback, a button): the null renderer kept no
    // pixels, so the finished frame is drawn once more where it can be read. Its answer comes
    // in the next frame, as if the frame had been drawn with pixels.
    if (engine::OffscreenRenderer* pixels = offscreen()) {
        SceneCapture::drawRunningScene(*pixels);
        capture.afterDraw(*pixels);
    } else {
        capture.failPendingRequests();
    }
    return true;
}

bool HeadlessLoop::capture(const std::string& fullPath) {
    return SceneCapture::writeNow(offscreen(), fullPath);
}

} // namespace desktop
