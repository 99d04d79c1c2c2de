#pragma once

#include <string>

namespace engine {
class Renderer;
}

namespace desktop {

// The running scene drawn outside the director's own frame, the one place that does it: for
// the script's `capture` (drawn and written at once, between frames) and for a frame drawn
// again because a capture was asked for while the null renderer drew it.
class SceneCapture {
  public:
    // As the frame just stepped showed it, statistics overlay included.
    static void drawRunningScene(engine::Renderer& renderer);
    // Draws the scene with renderer (null: there is none that keeps pixels) and writes it to
    // fullPath whole, making its folders. Traced; logs the path and the reason on failure.
    [[nodiscard]] static bool writeNow(engine::Renderer* renderer, const std::string& fullPath);
};

} // namespace desktop
