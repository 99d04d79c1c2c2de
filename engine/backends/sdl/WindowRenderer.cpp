#include "engine/backends/sdl/WindowRenderer.h"

#include "engine/backends/sdl/GlRenderer.h"
#include "engine/backends/sdl/SdlRenderer.h"
#include "engine/base/Log.h"

#include <SDL.h>

namespace engine {

void WindowRenderer::prepareWindow() {
    GlRenderer::prepareWindow();
}

std::unique_ptr<WindowRenderer> WindowRenderer::create(SDL_Window* window, bool vsync) {
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
        if (auto gl = GlRenderer::create(window, vsync)) {
            return gl;
        }
        LOG_INFO("engine", "falling back to SDL_Renderer");
    }
    return SdlRenderer::create(window, vsync);
}

} // namespace engine
