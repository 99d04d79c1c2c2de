#pragma once

#include "tools/assetgen/Image.h"

#include <string>
#include <vector>

namespace assetgen {

// Packs rasterised frames into one texture and writes it with its sprite-sheet plist
// (format 3, sizes in pixels, no trimming, never rotated).
class AtlasBuilder {
  public:
    struct Frame {
        std::string name; // the key in the plist, "main_player_0.png"
        Image image;
    };
    struct Placement {
        int x = 0, y = 0, width = 0, height = 0; // the frame's pixels inside the texture
    };

    static constexpr int padding = 2; // transparent pixels between neighbours' extruded edges
    static constexpr int extrude = 1; // edge pixels repeated outward against filtering bleed

    // Chooses the texture size and a place for every frame; false when they cannot fit in
    // maxSide x maxSide.
    [[nodiscard]] static bool pack(const std::vector<Frame>& frames, int maxSide,
                                   std::vector<Placement>& placements, int& textureWidth,
                                   int& textureHeight);
    // Copies each frame to its place and repeats its border pixels into the extrude ring.
    [[nodiscard]] static Image compose(const std::vector<Frame>& frames,
                                       const std::vector<Placement>& placements, int textureWidth,
                                       int textureHeight);
    [[nodiscard]] static std::string plistText(const std::vector<Frame>& frames,
                                               const std::vector<Placement>& placements,
                                               const std::string& textureFileName, int textureWidth,
                                               int textureHeight);
};

} // namespace assetgen
