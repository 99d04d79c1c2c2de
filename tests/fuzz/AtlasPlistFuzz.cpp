// Feeds bytes to the sprite-sheet loader exactly as a plist file read from disk would be.
#include "engine/base/Log.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/Texture.h"
#include "engine/runtime/Runtime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One 64x64 texture for every input; frames are checked against its bounds.
    static engine::Texture* texture = [] {
        engine::Log::setLevel(engine::LogLevel::Off);
        return new engine::Texture("fuzz.png", 64, 64, std::vector<std::uint8_t>(64 * 64 * 4));
    }();
    // Each input in a runtime of its own, so nothing one input left reaches the next.
    const engine::Runtime runtime;
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::instance();
    if (cache.addSpriteFramesWithData(reinterpret_cast<const char*>(data), size, "fuzz.plist",
                                      texture)) {
        // Frames that loaded must describe pixels inside the texture.
        for (const char* name : {"a.png", "b.png", "turned.png"}) {
            if (const engine::SpriteFrame* frame = cache.frame(name)) {
                const engine::Rect region = frame->region();
                if (region.minX() < 0 || region.minY() < 0 || region.maxX() > 64 ||
                    region.maxY() > 64) {
                    std::abort();
                }
                (void)frame->trimmedRectInOriginal();
            }
        }
    }
    return 0;
}
