/*
 * Turns UTF-8 text of one or more lines into a white RGBA image, or just its size, through
 * SDL_ttf. Both public calls take the mutex, get an open font from the cache, split the text and
 * measure it; renderText then draws line by line and merges the results into one image. Measuring
 * fixes the image size before any pixels are allocated and refuses unreasonable sizes. Fonts stay
 * open until the rasteriser is destroyed, and a font that could not be opened stays in the cache
 * as null.
 */
#include "engine/backends/sdl/SdlBackends.h"
#include "engine/base/Log.h"
#include "engine/media/FontRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace engine {

namespace {

// The views point into the text, which must outlive them. There is at least one entry, which
// measureLines relies on: empty text gives one empty line, and a trailing newline adds an empty
// last line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// FreeType reads a font's tables only when it needs them, so a cut file opens and then draws
// some glyphs as nothing. The table directory says where every table ends: a table that runs
// past the end of the file (or a directory that does) means the file is damaged. "" when it
// looks whole; collections and other containers are left to FreeType.
std::string damagedFontReason(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return {}; // TTF_OpenFont says why
    }
    std::vector<unsigned char> head(12);
    std::size_t got = std::fread(head.data(), 1, head.size(), file);
    std::string reason;
    const auto be16 = [](const unsigned char* p) { return (p[0] << 8) | p[1]; };
    const auto be32 = [](const unsigned char* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    };
    // A short read gives version 0, which matches none of the values below and so ends in the
    // too-short branch.
    const std::uint32_t version = got == 12 ? be32(head.data()) : 0;
    if (version == 0x00010000u || version == 0x4F54544Fu || version == 0x74727565u) {
        const int tables = be16(head.data() + 4);
        // A record takes 16 bytes; the loop below reads a name from its first four, an offset at
        // byte 8 and a length at byte 12.
        std::vector<unsigned char> records(static_cast<std::size_t>(tables) * 16);
        const bool whole = std::fread(records.data(), 1, records.size(), file) == records.size();
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        if (!whole) {
            reason = "its table directory is cut short";
        }
        for (int i = 0; whole && i < tables && reason.empty(); ++i) {
            const unsigned char* record = records.data() + static_cast<std::size_t>(i) * 16;
            // Added in 64 bits, since two 32-bit values could wrap round to a small end and pass.
            // Offset 5000 with length 1200 ends at 6200, so a 6000-byte file is reported as
            // damaged.
            const std::uint64_t end = std::uint64_t{be32(record + 8)} + be32(record + 12);
            if (size < 0 || end > static_cast<std::uint64_t>(size)) {
                reason = "table '" + std::string(reinterpret_cast<const char*>(record), 4) +
                         "' ends at byte " + std::to_string(end) + " of a " + std::to_string(size) +
                         "-byte file";
            }
        }
    } else if (got < 12) {
        reason = "the file is too short to be a font";
    }
    std::fclose(file);
    return reason;
}

// SDL_ttf with fonts opened once per path and size.
class SdlFontRasterizer final : public FontRasterizer {
  public:
    ~SdlFontRasterizer() override {
        for (auto& [key, font] : fonts_) {
            // Failed opens are cached as null. The fonts are closed before TTF_Quit shuts down the
            // library they depend on.
            if (font) {
                TTF_CloseFont(font);
            }
        }
        if (initialised_) {
            TTF_Quit();
        }
    }

    bool renderText(const std::string& fontPath, int pointSizePixels, const std::string& utf8Text,
                    TextAlignment alignment, DecodedText& out) override {
        std::lock_guard lock(mutex_);
        // Cleared first, so a caller that gets false is not left with an earlier result.
        out = {};
        TTF_Font* font = fontFor(fontPath, pointSizePixels);
        if (!font) {
            return false;
        }
        const std::vector<std::string_view> lines = splitLines(utf8Text);
        std::vector<int> widths;
        int width = 0;
        int height = 0;
        if (!measureLines(font, fontPath, lines, widths, width, height)) {
            return false;
        }
        out.width = width;
        out.height = height;
        // Zero bytes are transparent pixels, so blank lines and side margins need no drawing.
        out.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        const int lineSkip = TTF_FontLineSkip(font);
        std::string line;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // SDL_ttf reports an error for text of zero width. Skipping leaves these rows blank,
            // and later lines keep their place because y comes from the line's index.
            if (widths[i] == 0) {
                continue;
            }
            line.assign(lines[i]);
            SDL_Surface* surface = TTF_RenderUTF8_Blended(font, line.c_str(), {255, 255, 255, 255});
            if (!surface) {
                LOG_WARN("engine", "cannot draw text \"%s\" with %s: %s", line.c_str(),
                         fontPath.c_str(), TTF_GetError());
                out = {};
                return false;
            }
            // Uses the width of the rendered surface, which may differ from the measured one. In a
            // 100-pixel image a 40-pixel line starts at 30 when centred and at 60 when
            // right-aligned. A surface wider than the image gives a negative x, raised to 0 below
            // because blit clips only at the right and bottom.
            int x = 0;
            if (alignment == TextAlignment::Center) {
                x = (width - surface->w) / 2;
            } else if (alignment == TextAlignment::Right) {
                x = width - surface->w;
            }
            blit(surface, std::max(x, 0), static_cast<int>(i) * lineSkip, out);
            SDL_FreeSurface(surface);
        }
        return true;
    }

    bool measure(const std::string& fontPath, int pointSizePixels, const std::string& utf8Text,
                 int& width, int& height) override {
        std::lock_guard lock(mutex_);
        width = height = 0;
        TTF_Font* font = fontFor(fontPath, pointSizePixels);
        if (!font) {
            return false;
        }
        std::vector<int> widths;
        return measureLines(font, fontPath, splitLines(utf8Text), widths, width, height);
    }

  private:
    // Call with mutex_ held, as this changes the cache. The font returned stays owned by the
    // cache, so callers must not close it.
    TTF_Font* fontFor(const std::string& path, int size) {
        if (!initialised_) {
            if (TTF_Init() != 0) {
                LOG_ERROR("engine", "cannot start the font renderer: %s", TTF_GetError());
                return nullptr;
            }
            initialised_ = true;
        }
        // Sizes below 1 share the entry for size 1.
        const auto key = std::make_pair(path, std::max(size, 1));
        auto found = fonts_.find(key);
        if (found != fonts_.end()) {
            return found->second;
        }
        const std::string damage = damagedFontReason(path);
        TTF_Font* font = damage.empty() ? TTF_OpenFont(path.c_str(), key.second) : nullptr;
        // Reports are kept per path, not per size: a bad file asked for at three sizes gets three
        // cache entries but one log line.
        if (!font && reportedPaths_.insert({path, true}).second) {
            LOG_ERROR("engine", "cannot open font %s: %s", path.c_str(),
                      damage.empty() ? TTF_GetError() : damage.c_str());
        }
        // A failure is remembered, so a broken font is neither reopened nor reported per frame.
        fonts_.emplace(key, font);
        return font;
    }

    // Needs at least one line. The image is as wide as the widest line; each line's own width is
    // kept too, with 0 marking a line that renderText skips.
    static bool measureLines(TTF_Font* font, const std::string& fontPath,
                             const std::vector<std::string_view>& lines, std::vector<int>& widths,
                             int& width, int& height) {
        widths.assign(lines.size(), 0);
        width = 0;
        std::string line;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) {
                continue;
            }
            line.assign(lines[i]);
            int w = 0;
            int h = 0;
            if (TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) {
                LOG_WARN("engine", "cannot measure text \"%s\" with %s: %s", line.c_str(),
                         fontPath.c_str(), TTF_GetError());
                return false;
            }
            widths[i] = w;
            width = std::max(width, w);
        }
        // A damaged font can report any metrics: the text's image must stay a sane size.
        const int lineSkip = TTF_FontLineSkip(font);
        // The last line takes the full font height and the others one lineSkip each: 3 lines with
        // skip 20 and height 24 give 2 * 20 + 24 = 64. The sum is 64-bit so that a long text
        // reaches the limit check without overflowing.
        const long long total =
            static_cast<long long>(lines.size() - 1) * lineSkip + TTF_FontHeight(font);
        if (lineSkip < 0 || total <= 0 || total > maxTextSide || width > maxTextSide) {
            LOG_WARN("engine", "cannot lay out text \"%s\" with %s: it would be %dx%lld pixels",
                     std::string(lines.front()).c_str(), fontPath.c_str(), width, total);
            width = 0;
            height = 0;
            return false;
        }
        height = static_cast<int>(total);
        return true;
    }

    // Far past any label the game draws, far below what would exhaust memory.
    static constexpr int maxTextSide = 8192;

    // x and y must not be negative, since they become unsigned offsets into the image.
    static void blit(SDL_Surface* surface, int x, int y, DecodedText& out) {
        // RGBA32 is R, G, B, A in memory on either byte order, so the alpha test below can read
        // byte 3.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        if (!rgba) {
            return;
        }
        SDL_LockSurface(rgba);
        const int rows = std::min(rgba->h, out.height - y);
        const int columns = std::min(rgba->w, out.width - x);
        for (int row = 0; row < rows && columns > 0; ++row) {
            // Rows are stepped by pitch because a surface may pad them beyond width * 4 bytes.
            const auto* source = static_cast<const std::uint8_t*>(rgba->pixels) +
                                 static_cast<std::ptrdiff_t>(row) * rgba->pitch;
            std::uint8_t* target = out.rgba.data() + (static_cast<std::size_t>(y + row) *
                                                          static_cast<std::size_t>(out.width) +
                                                      static_cast<std::size_t>(x)) *
                                                         4;
            // Lines may overlap by a few rows where the line skip is below the glyph height.
            for (int column = 0; column < columns * 4; column += 4) {
                // The more opaque pixel wins: alpha 50 from this line leaves an alpha 200 of the
                // line above alone, and transparent margins erase nothing.
                if (source[column + 3] > target[column + 3]) {
                    std::copy(source + column, source + column + 4, target + column);
                }
            }
        }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
    }

    std::mutex mutex_;
    bool initialised_ = false;
    // Keyed by path and size; a null font records a failed open.
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::map<std::string, bool> reportedPaths_;
};

} // namespace

FontRasterizer& sdlFontRasterizer() {
    // Built on the first call; later calls return the same object, and with it the same font
    // cache.
    static SdlFontRasterizer rasterizer;
    return rasterizer;
}

} // namespace engine
