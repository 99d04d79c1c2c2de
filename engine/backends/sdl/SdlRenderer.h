#pragma once

#include "engine/backends/sdl/SdlGeometryRenderer.h"
#include "engine/backends/sdl/WindowRenderer.h"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Texture;

namespace engine {

// Draws into a window through SDL_Renderer, accelerated when the system offers it. Frames go
// into a texture of the letterboxed size (so the renderer's whole target has the device's
// aspect) that stays the render target until present() copies it to the window.
class SdlRenderer final : public SdlGeometryRenderer, public WindowRenderer {
  public:
    // Null with a log line when no renderer can be made for the window (which it does not own).
    [[nodiscard]] static std::unique_ptr<SdlRenderer> create(SDL_Window* window, bool vsync = true);
    ~SdlRenderer() override;

    Renderer& renderer() override { return *this; }
    void outputSize(int& width, int& height) const override;
    [[nodiscard]] bool setFrameRect(int x, int y, int width, int height) override;
    void present() override;
    [[nodiscard]] const char* backendName() const override { return name_.c_str(); }
    [[nodiscard]] bool isAccelerated() const { return accelerated_; }

  protected:
    void beginTarget(float windowWidth, float windowHeight, Color4B clearColor) override;
    void drawBatch(const Texture* texture, BlendMode blend, const Quad* quads,
                   std::size_t count) override;

  private:
    SdlRenderer(SDL_Renderer* renderer, bool accelerated, std::string name)
        : SdlGeometryRenderer(renderer), accelerated_(accelerated), name_(std::move(name)) {}
    void bindFrame();

    bool accelerated_;
    std::string name_;
    SDL_Texture* frameTexture_ = nullptr;
    int frameX_ = 0;
    int frameY_ = 0;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool frameBound_ = false;
};

} // namespace engine
