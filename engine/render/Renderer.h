#pragma once

#include "engine/math/Color.h"
#include "engine/render/FramePixels.h"
#include "engine/render/Quad.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Texture;

struct RenderStats {
    std::size_t drawCalls = 0;
    std::size_t quads = 0;
};

// The seam between the scene graph and a backend. The scene graph submits quads in draw
// order; consecutive quads of one texture and blend mode become one drawBatch call.
class Renderer {
  public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer() = default;

    // windowWidth/Height: the design-unit size that maps onto the whole target.
    void beginFrame(float windowWidth, float windowHeight, Color4B clearColor);
    // A null texture draws untextured (solid colour) quads.
    void submit(const Texture* texture, BlendMode blend, const Quad& quad);
    void endFrame();

    [[nodiscard]] const RenderStats& lastFrameStats() const { return lastStats_; }

    // The pixels of the frame just drawn (RGBA8, rows top to bottom), read between endFrame and
    // the next beginFrame. False from backends that keep no pixels (the null renderer).
    [[nodiscard]] virtual bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height);
    // The same pixels in the layout this backend reads fastest (convert with toRgba), into a
    // buffer the caller may reuse from frame to frame. By default it is readPixels.
    [[nodiscard]] virtual bool readFrame(FramePixels& frame);

  protected:
    // Every quad submitted since beginFrame (or since the last endFrame), in submission order;
    // the quads handed to drawBatch point into it, so a backend that uploads once per frame
    // can turn them into offsets.
    [[nodiscard]] const std::vector<Quad>& frameQuads() const { return pending_; }

    virtual void beginTarget(float windowWidth, float windowHeight, Color4B clearColor) = 0;
    virtual void drawBatch(const Texture* texture, BlendMode blend, const Quad* quads,
                           std::size_t count) = 0;
    virtual void endTarget() = 0;

  private:
    void flush();

    std::vector<Quad> pending_;
    // Where the batch being gathered starts in pending_.
    std::size_t batchStart_ = 0;
    const Texture* pendingTexture_ = nullptr;
    BlendMode pendingBlend_ = BlendMode::Alpha;
    RenderStats stats_;
    RenderStats lastStats_;
};

// Counts draws and draws nothing: logic tests, benchmarks and headless frames.
class NullRenderer final : public Renderer {
  protected:
    void beginTarget(float, float, Color4B) override {}
    void drawBatch(const Texture*, BlendMode, const Quad*, std::size_t) override {}
    void endTarget() override {}
};

} // namespace engine
