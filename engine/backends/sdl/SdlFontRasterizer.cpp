#include "engine/base/Log.h"
#include "engine/media/FontRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace engine {

namespace {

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

// SDL_ttf with fonts opened once per path and size.
class SdlFontRasterizer final : public FontRasterizer {
  public:
    ~SdlFontRasterizer() override {
        for (auto& [key, font] : fonts_) {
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
        out.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        const int lineSkip = TTF_FontLineSkip(font);
        std::string line;
        for (std::size_t i = 0; i < lines.size(); ++i) {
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
    TTF_Font* fontFor(const std::string& path, int size) {
        if (!initialised_) {
            if (TTF_Init() != 0) {
                LOG_ERROR("engine", "cannot start the font renderer: %s", TTF_GetError());
                return nullptr;
            }
            initialised_ = true;
        }
        const auto key = std::make_pair(path, std::max(size, 1));
        auto found = fonts_.find(key);
        if (found != fonts_.end()) {
            return found->second;
        }
        TTF_Font* font = TTF_OpenFont(path.c_str(), key.second);
        if (!font && reportedPaths_.insert({path, true}).second) {
            LOG_ERROR("engine", "cannot open font %s: %s", path.c_str(), TTF_GetError());
        }
        // A failure is remembered, so a broken font is neither reopened nor reported per frame.
        fonts_.emplace(key, font);
        return font;
    }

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
        height = static_cast<int>(lines.size() - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font);
        return true;
    }

    static void blit(SDL_Surface* surface, int x, int y, DecodedText& out) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        if (!rgba) {
            return;
        }
        SDL_LockSurface(rgba);
        const int rows = std::min(rgba->h, out.height - y);
        const int columns = std::min(rgba->w, out.width - x);
        for (int row = 0; row < rows && columns > 0; ++row) {
            const auto* source = static_cast<const std::uint8_t*>(rgba->pixels) +
                                 static_cast<std::ptrdiff_t>(row) * rgba->pitch;
            std::uint8_t* target = out.rgba.data() + (static_cast<std::size_t>(y + row) *
                                                          static_cast<std::size_t>(out.width) +
                                                      static_cast<std::size_t>(x)) *
                                                         4;
            // Lines may overlap by a few rows where the line skip is below the glyph height.
            for (int column = 0; column < columns * 4; column += 4) {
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
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::map<std::string, bool> reportedPaths_;
};

} // namespace

FontRasterizer& defaultFontRasterizer() {
    static SdlFontRasterizer rasterizer;
    return rasterizer;
}

} // namespace engine
