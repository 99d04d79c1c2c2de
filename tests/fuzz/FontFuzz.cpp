// Feeds bytes to the label rasteriser as a font file: the engine opens fonts by path, so each
// input is written to one scratch file and drawn with the texts the game's labels show.
//
// The backend's rasteriser keeps every font it opened for the whole process, which a fuzzer
// would fill up; its source is compiled in here under another factory name, so each input gets
// a fresh rasteriser that closes its fonts when it goes.
#define sdlFontRasterizer fuzzFontRasterizerUnused
#include "engine/backends/sdl/SdlFontRasterizer.cpp"
#undef sdlFontRasterizer

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The font is written to a scratch file in the temporary folder, removed after each input
// (libFuzzer may leave without running exit handlers).
class ScratchFont {
  public:
    ScratchFont(const std::uint8_t* data, std::size_t size)
        : path("/tmp/cloudstepper-font-fuzz-" + std::to_string(::getpid()) + ".ttf") {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            std::abort();
        }
        const bool written = std::fwrite(data, 1, size, file) == size;
        if (std::fclose(file) != 0 || !written) {
            std::abort();
        }
    }
    ~ScratchFont() { std::remove(path.c_str()); }
    ScratchFont(const ScratchFont&) = delete;
    ScratchFont& operator=(const ScratchFont&) = delete;

    const std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::setLevel(engine::LogLevel::Off);
        return true;
    }();
    (void)quiet;
    const ScratchFont font(data, size);
    const std::string& path = font.path;

    engine::SdlFontRasterizer rasterizer;
    // The score digits, the result screen's lines and a Japanese line, at the game's sizes.
    static const char* const texts[] = {"0", "12345", "BEST\n99",
                                        "\xE3\x82\xB9\xE3\x82\xB3\xE3\x82\xA2", ""};
    for (const int pixels : {34, 40}) {
        for (const char* text : texts) {
            engine::DecodedText out;
            if (rasterizer.renderText(path, pixels, text, engine::TextAlignment::Center, out)) {
                // A drawn text holds exactly the pixels its size says.
                if (out.width < 0 || out.height < 0 ||
                    out.rgba.size() != static_cast<std::size_t>(out.width) *
                                           static_cast<std::size_t>(out.height) * 4) {
                    std::abort();
                }
                int width = 0;
                int height = 0;
                if (!rasterizer.measure(path, pixels, text, width, height) || width != out.width ||
                    height != out.height) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
