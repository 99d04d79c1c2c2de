/*
 * Turns an encoded image in memory into tightly packed RGBA pixels. The header is read first and
 * decides whether and how SDL_image decodes the bytes; the decoded surface must match that header,
 * is converted to one pixel format and is then copied row by row into the result. One shared
 * decoder serves every caller and starts SDL_image's PNG support on the first accepted image.
 */
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/base/Log.h"
#include "engine/media/ImageDecoder.h"
#include "engine/media/ImageHeader.h"

#include <SDL.h>
#include <SDL_image.h>
#include <climits>
#include <cstring>

namespace engine {

namespace {

// Decodes with SDL_image from memory and converts to RGBA8 in memory byte order.
class SdlImageDecoder final : public ImageDecoder {
  public:
    // Each failure logs the reason and returns before `out` is touched, so a caller's earlier
    // contents survive a false result.
    bool decode(const std::uint8_t* bytes, std::size_t size, const std::string& nameForErrors,
                DecodedImage& out) override {
        // SDL_RWFromConstMem takes the size as an int, so the upper bound keeps the cast below
        // from wrapping.
        if (bytes == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
            LOG_WARN("engine", "image \"%s\": no data (%zu bytes)", nameForErrors.c_str(), size);
            return false;
        }
        // The header is checked first and only its format's loader runs: SDL_image would
        // otherwise try every format it knows and allocate whatever size a file claims.
        ImageHeader header;
        std::string reason;
        if (!ImageHeader::read(bytes, size, header, reason)) {
            LOG_WARN("engine", "image \"%s\" is refused: %s", nameForErrors.c_str(),
                     reason.c_str());
            return false;
        }
        initialise();
        SDL_RWops* stream = SDL_RWFromConstMem(bytes, static_cast<int>(size));
        if (stream == nullptr) {
            LOG_WARN("engine", "image \"%s\": %s", nameForErrors.c_str(), SDL_GetError());
            return false;
        }
        // SDL_image knows JPEG by the type name "JPG"; the other format names are passed on as
        // they are.
        const char* type = std::strcmp(header.format, "JPEG") == 0 ? "JPG" : header.format;
        // The 1 hands the stream to SDL_image, which closes it on failure too, so no path below
        // frees it.
        SDL_Surface* loaded = IMG_LoadTyped_RW(stream, 1, type);
        if (loaded == nullptr) {
            LOG_WARN("engine", "image \"%s\" cannot be decoded: %s", nameForErrors.c_str(),
                     IMG_GetError());
            return false;
        }
        // The header was what got accepted, so a surface of another size is refused before its
        // dimensions size the output.
        if (loaded->w != header.width || loaded->h != header.height) {
            LOG_WARN("engine", "image \"%s\" decoded to %dx%d, but its header says %dx%d",
                     nameForErrors.c_str(), loaded->w, loaded->h, header.width, header.height);
            SDL_FreeSurface(loaded);
            return false;
        }
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (rgba == nullptr) {
            LOG_WARN("engine", "image \"%s\" cannot be converted to RGBA: %s",
                     nameForErrors.c_str(), SDL_GetError());
            return false;
        }
        const bool locked = SDL_MUSTLOCK(rgba) ? SDL_LockSurface(rgba) == 0 : true;
        if (!locked) {
            SDL_FreeSurface(rgba);
            LOG_WARN("engine", "image \"%s\": %s", nameForErrors.c_str(), SDL_GetError());
            return false;
        }
        out.width = rgba->w;
        out.height = rgba->h;
        // SDL may pad its rows, so pitch can exceed rowBytes. The output has no padding: a 3 pixel
        // wide image takes 12 bytes a row even where pitch is 16.
        const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
        out.rgba.resize(rowBytes * static_cast<std::size_t>(rgba->h));
        const auto* source = static_cast<const std::uint8_t*>(rgba->pixels);
        for (int row = 0; row < rgba->h; ++row) {
            std::memcpy(out.rgba.data() + rowBytes * static_cast<std::size_t>(row),
                        source + static_cast<std::ptrdiff_t>(row) * rgba->pitch, rowBytes);
        }
        if (SDL_MUSTLOCK(rgba)) {
            SDL_UnlockSurface(rgba);
        }
        SDL_FreeSurface(rgba);
        return true;
    }

  private:
    // IMG_Load_RW detects formats without IMG_Init, but initialising once keeps the loaders
    // resident instead of reloading them per image.
    void initialise() {
        // The flag is set before the call, so IMG_Init is tried once even if it fails.
        if (!initialised_) {
            initialised_ = true;
            IMG_Init(IMG_INIT_PNG);
        }
    }

    bool initialised_ = false;
};

} // namespace

ImageDecoder& sdlImageDecoder() {
    static SdlImageDecoder decoder;
    return decoder;
}

} // namespace engine
