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
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        LOG_INFO("engine", "window renderer: %s%s", info.name, accelerated ? " (accelerated)" : "");
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, accelerated));
}

void SdlRenderer::present() {
    SDL_RenderPresent(sdlRenderer());
}

} // namespace engine
