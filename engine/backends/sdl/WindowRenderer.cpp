/*
 * Chooses between OpenGL and SDL_Renderer in two steps, first for the window and then for its
 * renderer. The window's own flags carry the first choice to the second.
 */
#include "engine/backends/sdl/WindowRenderer.h"

#include "engine/backends/sdl/GlRenderer.h"
#include "engine/backends/sdl/SdlRenderer.h"
#include "engine/base/Log.h"

#include <SDL.h>

namespace engine {

SDL_Window* WindowRenderer::createWindow(const char* title, int x, int y, int width, int height,
                                         std::uint32_t flags) {
    if (SDL_Window* window = GlRenderer::createWindow(title, x, y, width, height, flags)) {
        return window;
    }
    LOG_INFO("engine", "no OpenGL window (%s); making one for SDL_Renderer", SDL_GetError());
    return SDL_CreateWindow(title, x, y, width, height, flags);
}

std::unique_ptr<WindowRenderer> WindowRenderer::create(SDL_Window* window, bool vsync) {
    // A window without the OpenGL flag goes straight to SDL_Renderer, which also handles the null
    // window by logging and returning null.
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
        if (auto gl = GlRenderer::create(window, vsync)) {
            return gl;
        }
        LOG_INFO("engine", "falling back to SDL_Renderer");
    }
    return SdlRenderer::create(window, vsync);
}

} // namespace engine
