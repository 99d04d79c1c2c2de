// Feeds bytes to the texture cache as an image file read from disk would reach it: through the
// backend's decoder (SDL_image from memory) into a cached RGBA texture.
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/base/Log.h"
#include "engine/media/Texture.h"
#include "engine/media/TextureCache.h"
#include "engine/runtime/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::setLevel(engine::LogLevel::Off);
        engine::registerSdlBackends();
        return true;
    }();
    (void)quiet;
    // Each input in a runtime of its own, so nothing one input left reaches the next.
    const engine::Runtime runtime;
    engine::TextureCache& cache = engine::TextureCache::instance();
    if (const engine::Texture* texture = cache.addImageData(data, size, "fuzz.png")) {
        // A texture that loaded must hold exactly the pixels its size says.
        const auto width = static_cast<std::size_t>(texture->pixelWidth());
        const auto height = static_cast<std::size_t>(texture->pixelHeight());
        if (width == 0 || height == 0 || texture->pixels().size() != width * height * 4) {
            std::abort();
        }
    }
    return 0;
}
