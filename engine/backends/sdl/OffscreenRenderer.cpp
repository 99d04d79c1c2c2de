/*
 * Runs an SDL software renderer over a surface in memory. create makes the surface, then the
 * renderer, and hands both to the object; the base class does the drawing. Teardown goes the other
 * way, renderer first. endTarget flushes each frame into the surface.
 */
#include "engine/backends/sdl/OffscreenRenderer.h"

#include "engine/base/Log.h"

#include <SDL.h>

namespace engine {

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::create(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        LOG_ERROR("engine", "offscreen target needs a positive size, got %dx%d", pixelWidth,
                  pixelHeight);
        return nullptr;
    }
    // ARGB8888 is the format SDL's software blitters are fastest on.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        LOG_ERROR("engine", "cannot create a %dx%d offscreen surface: %s", pixelWidth, pixelHeight,
                  SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        LOG_ERROR("engine", "cannot create a software renderer (%dx%d): %s", pixelWidth,
                  pixelHeight, SDL_GetError());
        // No object owns the surface yet, so this path has to free it.
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(renderer, surface));
}

OffscreenRenderer::~OffscreenRenderer() {
    // The base destroys the renderer first; the surface it drew on outlives it.
    destroyRenderer();
    SDL_FreeSurface(surface_);
}

std::vector<std::uint8_t> OffscreenRenderer::readPixels() {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    if (!readPixels(rgba, width, height)) {
        // Callers recognise a failed read by the empty vector.
        rgba.clear();
    }
    return rgba;
}

void OffscreenRenderer::endTarget() {
    // SDL may queue draw calls; the flush executes them, so the surface holds the whole frame once
    // it ends.
    SDL_RenderFlush(sdlRenderer());
}

} // namespace engine
