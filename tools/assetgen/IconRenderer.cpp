/*
 * Turns one square SVG into a set of PNG icons, one folder per size. A first rasterization at
 * scale 1 yields the design size, from which the whole-number scale for each requested size
 * follows. Sizes are handled in turn and the first failure ends the run, leaving icons already
 * written in place.
 */
#include "tools/assetgen/IconRenderer.h"

#include "tools/assetgen/SvgRasterizer.h"

#include <system_error>

namespace assetgen {

bool IconRenderer::render(const std::filesystem::path& svg, const std::vector<int>& sizes,
                          const std::filesystem::path& output, std::string& error) {
    // One pixel per unit gives the design size (and refuses what cannot be drawn at all).
    const SvgRasterizer::Result probe = SvgRasterizer::rasterize(svg.string(), 1);
    if (!probe.error.empty()) {
        error = probe.error;
        return false;
    }
    const int design = static_cast<int>(probe.designWidth);
    if (probe.designWidth != probe.designHeight) {
        error = svg.string() + ": an icon must be square, this one is " + std::to_string(design) +
                "x" + std::to_string(static_cast<int>(probe.designHeight));
        return false;
    }
    for (const int size : sizes) {
        const std::string edge = std::to_string(size);
        // Zero needs its own test because it would pass the remainder check. With a design size of
        // 16, 48 is drawn at scale 3 and 40 is refused.
        if (size <= 0 || size % design != 0) {
            error = svg.string() + ": size " + edge +
                    " is not a whole multiple of the design size " + std::to_string(design);
            return false;
        }
        const SvgRasterizer::Result drawn = SvgRasterizer::rasterize(svg.string(), size / design);
        if (!drawn.error.empty()) {
            error = drawn.error;
            return false;
        }
        const std::filesystem::path folder =
            output / std::string(edge).append("x").append(edge) / "apps";
        // The error code is not examined: if the folder could not be created, writing the PNG into
        // it fails and is reported there.
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::filesystem::path png = folder / (svg.stem().string() + ".png");
        if (!drawn.image.writePng(png.string())) {
            error = png.string() + ": cannot write the " + edge + " pixel icon";
            return false;
        }
    }
    return true;
}

} // namespace assetgen
