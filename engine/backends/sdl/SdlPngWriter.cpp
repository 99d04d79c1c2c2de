#include "engine/backends/sdl/SdlBackends.h"
#include "engine/base/Log.h"

#include <SDL.h>
#include <SDL_image.h>
#include <new>

namespace engine {

namespace {

// An SDL stream that appends to a byte vector and remembers a write it could not take, so a
// PNG cut short is never taken for a whole one.
struct ByteSink {
    std::vector<std::uint8_t>* bytes = nullptr;
    bool failed = false;
};

ByteSink& sinkOf(SDL_RWops* stream) {
    return *static_cast<ByteSink*>(stream->hidden.unknown.data1);
}

size_t appendBytes(SDL_RWops* stream, const void* data, size_t size, size_t count) {
    ByteSink& sink = sinkOf(stream);
    if (sink.failed || size == 0 || count == 0) {
        return sink.failed ? 0 : count;
    }
    try {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        sink.bytes->insert(sink.bytes->end(), begin, begin + size * count);
    } catch (const std::bad_alloc&) {
        sink.failed = true;
        return 0;
    }
    return count;
}

Sint64 sinkPosition(SDL_RWops* stream, Sint64 offset, int whence) {
    // Only "where am I" is answered: the encoder writes straight through.
    if (offset == 0 && whence == RW_SEEK_CUR) {
        return static_cast<Sint64>(sinkOf(stream).bytes->size());
    }
    return SDL_SetError("a PNG byte sink cannot seek");
}

Sint64 unknownSize(SDL_RWops*) {
    return -1;
}

size_t readNothing(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

int closeSink(SDL_RWops* stream) {
    SDL_FreeRW(stream);
    return 0;
}

} // namespace

bool sdlEncodePng(const std::vector<std::uint8_t>& rgba, int width, int height,
                  const std::string& what, std::vector<std::uint8_t>& png) {
    png.clear();
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        LOG_ERROR("engine", "cannot encode %s: no pixels (%dx%d)", what.c_str(), width, height);
        return false;
    }
    // The surface only borrows the pixels; SDL_image does not write through it.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                           32, width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_RWops* stream = surface ? SDL_AllocRW() : nullptr;
    if (!stream) {
        LOG_ERROR("engine", "cannot encode %s: %s", what.c_str(), SDL_GetError());
        SDL_FreeSurface(surface);
        return false;
    }
    ByteSink sink{&png, false};
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->size = unknownSize;
    stream->seek = sinkPosition;
    stream->read = readNothing;
    stream->write = appendBytes;
    stream->close = closeSink;
    stream->hidden.unknown.data1 = &sink;
    const bool encoded = IMG_SavePNG_RW(surface, stream, 1) == 0;
    SDL_FreeSurface(surface);
    if (!encoded || sink.failed || png.empty()) {
        LOG_ERROR("engine", "cannot encode %s: %s", what.c_str(),
                  sink.failed ? "out of memory" : IMG_GetError());
        png.clear();
        return false;
    }
    return true;
}

} // namespace engine
