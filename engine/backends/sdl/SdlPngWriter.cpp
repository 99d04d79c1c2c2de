#include "engine/base/Log.h"
#include "engine/render/PngWriter.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width,
              int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        LOG_ERROR("engine", "cannot write %s: no pixels (%dx%d)", path.c_str(), width, height);
        return false;
    }
    // The surface only borrows the pixels; SDL_image does not write through it.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                           32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        LOG_ERROR("engine", "cannot write %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) {
        LOG_ERROR("engine", "cannot write %s: %s", path.c_str(), IMG_GetError());
    }
    SDL_FreeSurface(surface);
    return ok;
}

} // namespace engine
