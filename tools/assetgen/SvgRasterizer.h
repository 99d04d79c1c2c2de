#pragma once

#include "tools/assetgen/Image.h"

#include <string>

namespace assetgen {

// Renders an SVG drawn in design units at a whole number of pixels per unit.
class SvgRasterizer {
  public:
    struct Result {
        Image image;            // invalid on failure
        double designWidth = 0; // the document's width and height attributes
        double designHeight = 0;
        std::string error; // names the file and what failed
    };

    [[nodiscard]] static Result rasterize(const std::string& svgPath, int pixelsPerUnit);
};

} // namespace assetgen
