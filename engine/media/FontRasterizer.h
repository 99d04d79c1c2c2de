#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Rasterised text: RGBA8, rows top to bottom, white with the glyph coverage in alpha, so a
// label tints it with its colour.
struct DecodedText {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class TextAlignment : std::uint8_t { Left, Center, Right };

// Turns UTF-8 text into pixels with a TrueType font, so media code never sees the backend's
// types. Lines are split on '\n' and stacked by the font's line spacing.
class FontRasterizer {
  public:
    FontRasterizer() = default;
    FontRasterizer(const FontRasterizer&) = delete;
    FontRasterizer& operator=(const FontRasterizer&) = delete;
    virtual ~FontRasterizer() = default;

    // fontPath is a full path. False when the font cannot be opened (logged once per path) or
    // the text cannot be drawn; empty text succeeds with a 0-wide image of one line's height.
    [[nodiscard]] virtual bool renderText(const std::string& fontPath, int pointSizePixels,
                                          const std::string& utf8Text, TextAlignment alignment,
                                          DecodedText& out) = 0;
    // The size renderText would give, without drawing.
    [[nodiscard]] virtual bool measure(const std::string& fontPath, int pointSizePixels,
                                       const std::string& utf8Text, int& width, int& height) = 0;
};

// The runner registers the backend's rasteriser (SDL_ttf on desktop) at start-up; it must
// outlive every use. Registering nullptr takes it back.
void registerFontRasterizer(FontRasterizer* rasterizer);
// The registered rasteriser. Without one every text fails with a log line saying so.
FontRasterizer& defaultFontRasterizer();

} // namespace engine
