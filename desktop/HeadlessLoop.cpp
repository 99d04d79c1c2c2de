#include "desktop/HeadlessLoop.h"

#include "desktop/SceneCapture.h"
#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/platform/Director.h"
#include "engine/render/ScreenCapture.h"

namespace desktop {

HeadlessLoop::HeadlessLoop(int pixelWidth, int pixelHeight)
    : pixelWidth_(pixelWidth), pixelHeight_(pixelHeight) {}

HeadlessLoop::~HeadlessLoop() = default;

bool HeadlessLoop::stepFrame() {
    engine::Director& director = engine::Director::instance();
    engine::Renderer* renderer = &nullRenderer_;
    if (engine::ScreenCapture::instance().hasPendingRequest()) {
        // Made on the first capture only: most runs never need pixels.
        if (!offscreen_) {
            offscreen_ = engine::OffscreenRenderer::create(pixelWidth_, pixelHeight_);
        }
        if (offscreen_) {
            renderer = offscreen_.get();
        }
    }
    director.stepFrame(*renderer);
    return true;
}

bool HeadlessLoop::capture(const std::string& fullPath) {
    return SceneCapture::writePng(fullPath, pixelWidth_, pixelHeight_);
}

} // namespace desktop
