/*
 * Draws frames into an off-screen texture and copies it to the window at present(). setFrameRect
 * must have made the texture before anything can be drawn into it. The first draw after that or
 * after present() binds it as the render target, and frameBound_ records this so that later
 * batches skip the call. The quads themselves are drawn by the base class.
 */
#include "engine/backends/sdl/SdlRenderer.h"

#include "engine/base/Log.h"

#include <SDL.h>

namespace engine {

std::unique_ptr<SdlRenderer> SdlRenderer::create(SDL_Window* window, bool vsync) {
    if (!window) {
        LOG_ERROR("engine", "cannot create a window renderer: no window");
        return nullptr;
    }
    const Uint32 vsyncFlag = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    bool accelerated = true;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsyncFlag);
    if (!renderer) {
        LOG_INFO("engine", "no accelerated renderer (%s); drawing in software", SDL_GetError());
        accelerated = false;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        LOG_ERROR("engine", "cannot create a renderer for the window: %s", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    std::string name = "sdlrenderer";
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        // The driver's own flags replace the assumption made from which creation call succeeded.
        accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        name = std::string("sdlrenderer-") + info.name;
        LOG_INFO("engine", "window renderer: SDL_Renderer %s%s", info.name,
                 accelerated ? " (accelerated)" : "");
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, accelerated, name));
}

SdlRenderer::~SdlRenderer() {
    // This body runs before the base class destructor, so the texture goes while the base still
    // holds the renderer.
    if (frameTexture_) {
        SDL_DestroyTexture(frameTexture_);
    }
}

void SdlRenderer::outputSize(int& width, int& height) const {
    SDL_GetRendererOutputSize(sdlRenderer(), &width, &height);
}

bool SdlRenderer::setFrameRect(int x, int y, int width, int height) {
    frameX_ = x;
    frameY_ = y;
    // A moved rectangle of the same size keeps its texture and contents; only the position used by
    // present() changes.
    if (frameTexture_ && width == frameWidth_ && height == frameHeight_) {
        return true;
    }
    if (frameTexture_) {
        // The texture may be the current target, so it is unbound before it is destroyed, and the
        // next draw binds the new one.
        SDL_SetRenderTarget(sdlRenderer(), nullptr);
        frameBound_ = false;
        SDL_DestroyTexture(frameTexture_);
    }
    frameTexture_ = SDL_CreateTexture(sdlRenderer(), SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_TARGET, width, height);
    if (!frameTexture_) {
        LOG_ERROR("engine", "cannot make a %dx%d frame texture: %s", width, height, SDL_GetError());
        // Zero sizes go with the null texture, so a later call tries to create one again.
        frameWidth_ = frameHeight_ = 0;
        return false;
    }
    // The copy to the window then replaces pixels whatever alpha the frame holds, instead of
    // blending with the black behind it.
    SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
    frameWidth_ = width;
    frameHeight_ = height;
    return true;
}

void SdlRenderer::bindFrame() {
    if (!frameBound_ && frameTexture_) {
        SDL_SetRenderTarget(sdlRenderer(), frameTexture_);
        frameBound_ = true;
    }
}

void SdlRenderer::beginTarget(float windowWidth, float windowHeight, Color4B clearColor) {
    // The base class draws to whatever target is current, so the frame must be bound first.
    bindFrame();
    SdlGeometryRenderer::beginTarget(windowWidth, windowHeight, clearColor);
}

void SdlRenderer::drawBatch(const Texture* texture, BlendMode blend, const Quad* quads,
                            std::size_t count) {
    // Quads drawn over a finished frame (the statistics overlay) go into the frame too.
    bindFrame();
    SdlGeometryRenderer::drawBatch(texture, blend, quads, count);
}

void SdlRenderer::present() {
    SDL_Renderer* sdl = sdlRenderer();
    // Back to the window itself; clearing all of it to black paints the bars around the frame
    // rectangle.
    SDL_SetRenderTarget(sdl, nullptr);
    frameBound_ = false;
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    if (frameTexture_) {
        const SDL_Rect target{frameX_, frameY_, frameWidth_, frameHeight_};
        SDL_RenderCopy(sdl, frameTexture_, nullptr, &target);
    }
    SDL_RenderPresent(sdl);
}

} // namespace engine
