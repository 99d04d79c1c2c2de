// Feeds bytes to the particle-file loader exactly as a .plist read from disk would be,
// embedded (base64, gzip) texture included.
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/base/Log.h"
#include "engine/media/ParticleConfig.h"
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
    const auto config =
        engine::ParticleConfig::loadData(reinterpret_cast<const char*>(data), size, "fuzz.plist");
    if (config && (config->maxParticles < 1 || !config->texture ||
                   config->maxParticles > engine::ParticleConfig::maxParticlesLimit)) {
        std::abort();
    }
    return 0;
}
