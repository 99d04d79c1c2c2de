/*
 * Draws the director's running scene through a renderer and saves the pixels as a PNG. The image
 * counts as written only if there is a renderer, its frame can be read back and the PNG is stored;
 * the outcome is traced either way.
 */
#include "desktop/SceneCapture.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/render/FramePixels.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <filesystem>
#include <system_error>

namespace desktop {

void SceneCapture::drawRunningScene(engine::Renderer& renderer) {
    engine::Director& director = engine::Director::instance();
    const engine::Size window = director.windowSize();
    renderer.beginFrame(window.width, window.height, engine::Color4B{0, 0, 0, 255});
    // Without a running scene the frame is still begun and ended, leaving the opaque black
    // background and whatever drawStats adds.
    if (engine::Scene* scene = director.runningScene()) {
        scene->visit(renderer, engine::AffineTransform::identity(), 255, engine::Color3B::white());
    }
    director.drawStats(renderer);
    renderer.endFrame();
}

bool SceneCapture::writeNow(engine::Renderer* renderer, const std::string& fullPath) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(fullPath).parent_path();
    // A bare file name has an empty parent path, so there is no folder to make.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ignored);
    }
    bool ok = false;
    if (renderer) {
        drawRunningScene(*renderer);
        engine::FramePixels frame;
        if (renderer->readFrame(frame)) {
            frame.toRgba();
            ok = engine::writePng(fullPath, frame.bytes, frame.width, frame.height);
        }
    }
    if (!ok) {
        LOG_ERROR("main", "capture: could not write %s", fullPath.c_str());
    }
    engine::Trace::capture(fullPath, ok);
    return ok;
}

} // namespace desktop
