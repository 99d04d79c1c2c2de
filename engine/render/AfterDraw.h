#pragma once

#include <functional>

namespace engine {

class Renderer;

// Whatever draws the frames (the director) takes hooks to run once after its next drawing;
// screen captures read the frame there. It registers itself while it lives, so the render
// layer never reaches up to it.
class AfterDraw {
  public:
    using Hook = std::function<void(Renderer&)>;
    virtual void runAfterNextDraw(Hook hook) = 0;

    // The registered source, or nullptr when nothing draws frames.
    static AfterDraw* registered();

  protected:
    AfterDraw() = default;
    AfterDraw(const AfterDraw&) = delete;
    AfterDraw& operator=(const AfterDraw&) = delete;
    ~AfterDraw() = default;
    // The drawing side calls these from its constructor and destructor.
    static void registerSource(AfterDraw* source);
};

} // namespace engine
