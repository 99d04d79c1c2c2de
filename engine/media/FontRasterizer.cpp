#include "engine/media/FontRasterizer.h"

#include "engine/base/Log.h"

#include <atomic>

namespace engine {

namespace {

// Stands in until the runner registers a backend, so a missing registration shows as a named
// failure instead of a crash.
class NoFontRasterizer final : public FontRasterizer {
  public:
    bool renderText(const std::string& fontPath, int, const std::string&, TextAlignment,
                    DecodedText&) override {
        return refuse(fontPath);
    }
    bool measure(const std::string& fontPath, int, const std::string&, int&, int&) override {
        return refuse(fontPath);
    }

  private:
    static bool refuse(const std::string& fontPath) {
        LOG_ERROR("engine", "cannot draw text in %s: no font rasterizer was registered",
                  fontPath.c_str());
        return false;
    }
};

std::atomic<FontRasterizer*> registered{nullptr};

} // namespace

void registerFontRasterizer(FontRasterizer* rasterizer) {
    registered.store(rasterizer);
}

FontRasterizer& defaultFontRasterizer() {
    static NoFontRasterizer none;
    FontRasterizer* rasterizer = registered.load();
    return rasterizer != nullptr ? *rasterizer : none;
}

} // namespace engine
