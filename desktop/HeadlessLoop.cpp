#include "desktop/HeadlessLoop.h"

#include "desktop/QuitRequest.h"
#include "desktop/SceneCapture.h"
#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/platform/Director.h"
#include "engine/render/ScreenCapture.h"

namespace desktop {

HeadlessLoop::HeadlessLoop(int pixelWidth, int pixelHeight)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight) {
    hookId_ = engine::Director::instance().addPostDrawHook(
        [this](engine::Renderer& drawn) { afterDraw(drawn); });
}

HeadlessLoop::~HeadlessLoop() {
    engine::Director::instance().removePostDrawHook(hookId_);
}

engine::OffscreenRenderer* HeadlessLoop::offscreen() {
    // Made on the first capture only: most runs never need pixels.
    if (!offscreen_) {
        offscreen_ = engine::OffscreenRenderer::create(pixelWidth_, pixelHeight_);
    }
    return offscreen_.get();
}

void HeadlessLoop::afterDraw(engine::Renderer& drawn) {
    engine::ScreenCapture& capture = engine::ScreenCapture::instance();
    if (&drawn != &nullRenderer_ || !capture.hasPendingRequest()) {
        capture.afterDraw(drawn);
        return;
    }
    // Asked for during this very frame (a host callback, a button): the null renderer kept no
    // pixels, so the finished frame is drawn once more where it can be read.
    engine::OffscreenRenderer* renderer = offscreen();
    if (!renderer) {
        capture.afterDraw(drawn);
        return;
    }
    engine::Director& director = engine::Director::instance();
    const engine::Size window = director.windowSize();
    renderer->beginFrame(window.width, window.height, engine::Color4B{0, 0, 0, 255});
    if (engine::Scene* scene = director.runningScene()) {
        scene->visit(*renderer, engine::AffineTransform::identity(), 255, engine::Color3B::white());
    }
    director.drawStats(*renderer);
    renderer->endFrame();
    capture.afterDraw(*renderer);
}

bool HeadlessLoop::stepFrame() {
    if (QuitRequest::requested()) {
        return false;
    }
    runBeforeStep();
    engine::Director& director = engine::Director::instance();
    engine::Renderer* renderer = &nullRenderer_;
    if (engine::ScreenCapture::instance().hasPendingRequest()) {
        if (engine::OffscreenRenderer* pixels = offscreen()) {
            renderer = pixels;
        }
    }
    director.stepFrame(*renderer);
    return true;
}

bool HeadlessLoop::capture(const std::string& fullPath) {
    return SceneCapture::writePng(fullPath, pixelWidth_, pixelHeight_);
}

} // namespace desktop
