#pragma once

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

#include <cstddef>
#include <string>

namespace engine {

class Label;

// The display statistics (frames per second, draw calls, live nodes) in the lower-left
// corner of the window, drawn after the scene. The text changes twice a second at most, so
// the label is rasterised that often and not every frame.
class StatsOverlay : public Node {
  public:
    // The director's overlay uses the game's label font, looked up like any resource.
    static constexpr const char* defaultFontName = "fonts/Tanpel_Basic.ttf";

    static StatsOverlay* create(const std::string& fontPath, float fontSize = 10);
    bool initWithFont(const std::string& fontPath, float fontSize);

    // Called once per drawn frame with the real time since the previous one and what that
    // frame's draw cost.
    void frameDrawn(float realSeconds, const RenderStats& stats, std::size_t nodeCount);
    // Draws on top of whatever the renderer holds, in window design units.
    void drawOverlay(Renderer& renderer);

    [[nodiscard]] const std::string& text() const;
    [[nodiscard]] float framesPerSecond() const { return fps_; }

  protected:
    StatsOverlay() = default;

  private:
    Label* label_ = nullptr; // a child, owned by the tree
    float elapsed_ = 0;
    int frames_ = 0;
    float fps_ = 0;
    bool shown_ = false;
};

} // namespace engine
