#include "desktop/WindowCaptures.h"

#include "desktop/SceneCapture.h"
#include "engine/render/ScreenCapture.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace desktop {

void WindowCaptures::screenshot() {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string path =
        dataDir_ + "screenshot-" + stamp + "-" + std::to_string(++screenshots_) + ".png";
    std::error_code ignored;
    std::filesystem::create_directories(dataDir_, ignored);
    // Taken from the next drawn frame and written on the capture's worker, so the window
    // does not stall while the picture is encoded.
    engine::captureScreen(
        [](bool ok, const std::string& written) {
            if (ok) {
                std::printf("screenshot: %s\n", written.c_str());
                std::fflush(stdout);
            }
        },
        path);
}

bool WindowCaptures::capture(engine::Renderer* frame, const std::string& fullPath) {
    return SceneCapture::writeNow(frame, fullPath);
}

} // namespace desktop
