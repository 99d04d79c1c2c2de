#pragma once

#include "engine/backends/sdl/WindowRenderer.h"
#include "engine/media/TextureUploads.h"
#include "engine/render/Renderer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

struct SDL_Window;

namespace engine {

struct GlFunctions;

// Draws into an OpenGL window through a context that SDL makes. The quads of a whole frame go
// to the GPU in one buffer upload at endFrame (positions in design units, the shader maps
// them); each batch is then one glDrawArrays of quads. Textures are uploaded on first use and die
// with the texture or with the renderer, whichever goes first. The driver keeps its own copy of
// each texture, so the CPU pixels of those that can be decoded again are freed after upload.
class GlRenderer final : public Renderer, public WindowRenderer, private TextureUploads::Owner {
  public:
    // Null with a log line when the window has no OpenGL flag or the driver offers no usable
    // context (OpenGL 2.1 with GLSL 1.20 shaders). Windows from createWindow draw fastest.
    [[nodiscard]] static std::unique_ptr<GlRenderer> create(SDL_Window* window, bool vsync);
    // The same in a hidden window of its own, with the video subsystem started for it: tests
    // and benchmarks that need OpenGL pixels without showing anything. Null without a display.
    [[nodiscard]] static std::unique_ptr<GlRenderer> createHidden(int width, int height);
    // SDL_CreateWindow with SDL_WINDOW_OPENGL added, in the pixel format this renderer is
    // fastest with (colour and alpha, no depth or stencil), else in any the display offers.
    // Null with SDL's error when no OpenGL window can be made.
    [[nodiscard]] static SDL_Window* createWindow(const char* title, int x, int y, int width,
                                                  int height, std::uint32_t flags);
    ~GlRenderer() override;

    Renderer& renderer() override { return *this; }
    void outputSize(int& width, int& height) const override;
    [[nodiscard]] bool setFrameRect(int x, int y, int width, int height) override;
    void present() override;
    [[nodiscard]] const char* backendName() const override { return "opengl"; }

    [[nodiscard]] bool readPixels(std::vector<std::uint8_t>& rgba, int& width,
                                  int& height) override;
    // Rows bottom first, as OpenGL reads them: the flip is left to whoever converts.
    [[nodiscard]] bool readFrame(FramePixels& frame) override;

  protected:
    void beginTarget(float windowWidth, float windowHeight, Color4B clearColor) override;
    void drawBatch(const Texture* texture, BlendMode blend, const Quad* quads,
                   std::size_t count) override;
    void endTarget() override;

  private:
    struct Batch {
        const Texture* texture;
        BlendMode blend;
        std::size_t first;
        std::size_t count;
    };

    GlRenderer(SDL_Window* window, void* context);
    [[nodiscard]] bool setUp();
    void makeCurrent();
    // The texture's name, bound; 0 when the upload failed (logged).
    unsigned uploadTexture(const Texture& texture);
    // Binds the texture (the white texel for null) with its current filter; false when it
    // could not be uploaded.
    [[nodiscard]] bool bindTexture(const Texture* texture);
    void textureDying(const Texture& texture, TextureUploads::Upload& upload) override;
    void applyBlend(BlendMode blend);
    [[nodiscard]] bool readBack(std::uint8_t* out, unsigned format);

    SDL_Window* window_;
    void* context_; // SDL_GLContext
    // Set by createHidden: the window and the video subsystem go with the renderer.
    bool ownsWindow_ = false;
    std::unique_ptr<GlFunctions> functions_;
    GlFunctions& gl_;
    unsigned program_ = 0;
    int scaleUniform_ = -1;
    unsigned vertexBuffer_ = 0;
    unsigned whiteTexture_ = 0;
    unsigned boundTexture_ = 0;
    int frameX_ = 0;
    int frameY_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool blendKnown_ = false;
    BlendMode currentBlend_ = BlendMode::Alpha;
    std::vector<Batch> batches_;
    std::unordered_set<const Texture*> uploaded_;
};

} // namespace engine
