#pragma once

#include "engine/media/TextureUploads.h"
#include "engine/render/Renderer.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// The common part of the SDL backends: each batch becomes one SDL_RenderGeometryRaw call over
// the quads as they came (colours and texture coordinates are read in place; only positions
// are converted to pixels). Textures are uploaded on first use, once per renderer; the
// upload dies with whichever goes first, the texture or the renderer.
class SdlGeometryRenderer : public Renderer, private TextureUploads::Owner {
  public:
    ~SdlGeometryRenderer() override;

    [[nodiscard]] SDL_Renderer* sdlRenderer() const { return renderer_; }
    // The size in pixels of what a frame covers (updated at every beginFrame).
    [[nodiscard]] int targetPixelWidth() const { return targetWidth_; }
    [[nodiscard]] int targetPixelHeight() const { return targetHeight_; }

    [[nodiscard]] bool readPixels(std::vector<std::uint8_t>& rgba, int& width,
                                  int& height) override;
    // BGRA, the byte order of the offscreen surface and of most windows: a plain copy.
    [[nodiscard]] bool readFrame(FramePixels& frame) override;

  protected:
    // Takes ownership of the renderer.
    explicit SdlGeometryRenderer(SDL_Renderer* renderer);
    // Frees the uploads and the renderer; for subclasses whose target must outlive the
    // renderer (the base destructor calls it too).
    void destroyRenderer();

    void beginTarget(float windowWidth, float windowHeight, Color4B clearColor) override;
    void drawBatch(const Texture* texture, BlendMode blend, const Quad* quads,
                   std::size_t count) override;
    void endTarget() override {}

  private:
    struct Upload;

    // Null when the upload fails (logged once per texture).
    SDL_Texture* textureFor(const Texture& texture, bool unpremultiplied);
    void textureDying(const Texture& texture, TextureUploads::Upload& upload) override;
    void ensureIndices(std::size_t quadCount);

    SDL_Renderer* renderer_;
    // Software renderers have no custom blend modes; premultiplied quads are drawn there by
    // straight blending of un-premultiplied copies, which gives the same result.
    bool hasPremultipliedBlend_ = false;
    // SDL's software renderer draws axis-aligned quads as rectangle copies, which drops a
    // texture mapping turned by 90° (rotated atlas frames); such quads are nudged off the
    // axes by a hundredth of a pixel so they go through its triangle path instead.
    bool isSoftware_ = false;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float flipY_ = 0;
    std::vector<float> positions_;
    std::vector<std::uint8_t> colors_;
    std::vector<int> indices_;
    std::unordered_set<const Texture*> uploaded_;
};

} // namespace engine
