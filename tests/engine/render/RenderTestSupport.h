#pragma once

#include "engine/backends/sdl/OffscreenRenderer.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Color.h"
#include "engine/media/Texture.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::testing {

// A 100 x 100 design-unit window on a 200 x 200 pixel target at content scale 2, so one
// texture pixel covers one target pixel.
constexpr float windowSide = 100;
constexpr int targetSide = 200;

struct Frame {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;

    // The pixel under a point given in design units (origin bottom-left).
    [[nodiscard]] Color4B at(float x, float y) const {
        const int px = static_cast<int>(x * static_cast<float>(width) / windowSide);
        const int py = static_cast<int>((windowSide - y) * static_cast<float>(height) / windowSide);
        const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(px)) *
                              4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

inline bool near(Color4B a, Color4B b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::string describe(Color4B c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

// A texture filled by a function of the pixel (x right, y down, in texture pixels).
template <class Fill>
RefPtr<Texture> makeTexture(int width, int height, Fill fill, Texture::PixelSource source = {}) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color4B c = fill(x, y);
            const std::size_t i = static_cast<std::size_t>(y * width + x) * 4;
            rgba[i] = c.r;
            rgba[i + 1] = c.g;
            rgba[i + 2] = c.b;
            rgba[i + 3] = c.a;
        }
    }
    auto* texture = new Texture("test", width, height, std::move(rgba), std::move(source));
    RefPtr<Texture> kept(texture);
    texture->release();
    return kept;
}

// The label font: the game's when the resources are built, else a system font; empty if none.
inline std::string testFontPath() {
    const std::string candidates[] = {
        std::string(CLOUDSTEPPER_RESOURCES) + "/fonts/Tanpel_Basic.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    };
    for (const std::string& path : candidates) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return {};
}

} // namespace engine::testing
