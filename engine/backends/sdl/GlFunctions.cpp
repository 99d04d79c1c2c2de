/*
 * Fills the function table by expanding the shared name list into one driver lookup per entry.
 */
#include "engine/backends/sdl/GlFunctions.h"

#include "engine/base/Log.h"

#include <SDL.h>

namespace engine {

bool GlFunctions::load() {
// The early return leaves the entries after the missing one as they were, which is null on a first
// load.
#define ENGINE_GL_LOAD(name, type)                                                                 \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                              \
    if (!(name)) {                                                                                 \
        LOG_WARN("engine", "OpenGL function gl" #name " is missing");                              \
        return false;                                                                              \
    }
    ENGINE_GL_FUNCTIONS(ENGINE_GL_LOAD)
#undef ENGINE_GL_LOAD
    return true;
}

} // namespace engine
