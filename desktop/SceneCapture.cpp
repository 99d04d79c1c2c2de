#include "desktop/SceneCapture.h"

#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/Director.h"
#include "engine/render/PngWriter.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace desktop {

bool SceneCapture::writePng(const std::string& fullPath, int pixelWidth, int pixelHeight) {
    bool ok = false;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(fullPath).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
    }
    if (auto renderer = engine::OffscreenRenderer::create(pixelWidth, pixelHeight)) {
        engine::Director& director = engine::Director::instance();
        const engine::Size window = director.windowSize();
        renderer->beginFrame(window.width, window.height, engine::Color4B{0, 0, 0, 255});
        if (engine::Scene* scene = director.runningScene()) {
            scene->visit(*renderer, engine::AffineTransform::identity(), 255,
                         engine::Color3B::white());
        }
        director.drawStats(*renderer);
        renderer->endFrame();
        std::vector<std::uint8_t> rgba;
        int width = 0;
        int height = 0;
        ok = renderer->readPixels(rgba, width, height) &&
             engine::writePng(fullPath, rgba, width, height);
    }
    if (!ok) {
        LOG_ERROR("main", "capture: could not write %s", fullPath.c_str());
    }
    engine::Trace::capture(fullPath, ok);
    return ok;
}

} // namespace desktop
