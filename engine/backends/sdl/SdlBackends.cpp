/*
 * Passes the engine pointers to two backend objects and one encoder function, without giving up
 * ownership of them.
 */
#include "engine/backends/sdl/SdlBackends.h"

#include "engine/media/FontRasterizer.h"
#include "engine/media/ImageDecoder.h"
#include "engine/render/PngWriter.h"

namespace engine {

void registerSdlBackends() {
    registerImageDecoder(&sdlImageDecoder());
    registerFontRasterizer(&sdlFontRasterizer());
    registerPngEncoder(&sdlEncodePng);
}

} // namespace engine
