#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

// Renders a square SVG as the application icon at several sizes, laid out as an icon theme
// wants it: OUTPUT/NxN/apps/NAME.png, NAME being the SVG's file name without its extension.
class IconRenderer {
  public:
    // False, with error naming the file, when the SVG cannot be drawn, is not square, a size is
    // not a whole multiple of its design size (the art is drawn on whole pixels) or a PNG
    // cannot be written.
    [[nodiscard]] static bool render(const std::filesystem::path& svg,
                                     const std::vector<int>& sizes,
                                     const std::filesystem::path& output, std::string& error);
};

} // namespace assetgen
