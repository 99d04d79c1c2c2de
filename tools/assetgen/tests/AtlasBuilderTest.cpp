/*
 * Runs AtlasBuilder on frames of one flat colour each, so what it does can be read back from
 * positions and pixels. The main test passes the frames through pack, which fills the placements
 * and the texture size, and then hands those same values to compose. Placements are matched to
 * frames by index, so both lists must keep the same order. The second test covers the refusal
 * path, where pack returns false.
 */
#include "tools/assetgen/AtlasBuilder.h"

#include <gtest/gtest.h>

namespace assetgen {
namespace {

AtlasBuilder::Frame solidFrame(const std::string& name, int w, int h, unsigned argb) {
    AtlasBuilder::Frame frame{name, Image(w, h)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            frame.image.setPixel(x, y, argb);
        }
    }
    frame.image.markDirty();
    return frame;
}

TEST(AtlasBuilder, PacksWithoutOverlapKeepingPaddingAndExtrudingEdges) {
    std::vector<AtlasBuilder::Frame> frames;
    frames.reserve(6);
    // Mixes a tall strip, a wide strip and a tiny frame, so that no simple grid or single row
    // could hold them all.
    const int sizes[][2] = {{100, 112}, {20, 800}, {640, 144}, {72, 72}, {3, 5}, {260, 100}};
    for (int i = 0; i < 6; ++i) {
        // Each frame gets its own opaque grey, from 0xff101010 for f0 to 0xff606060 for f5, so a
        // pixel taken from a neighbour gives a wrong colour below.
        frames.push_back(solidFrame("f" + std::to_string(i), sizes[i][0], sizes[i][1],
                                    0xff000000u | (0x101010u * (i + 1))));
    }
    std::vector<AtlasBuilder::Placement> places;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(AtlasBuilder::pack(frames, 4096, places, width, height));
    ASSERT_EQ(places.size(), frames.size());
    const int ring = AtlasBuilder::extrude;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto& a = places[i];
        EXPECT_EQ(a.width, frames[i].image.width());
        // The extruded ring lies outside the placement, so a frame must start at least one ring in
        // from the edge and, below, end one ring before it.
        EXPECT_GE(a.x, ring) << frames[i].name;
        EXPECT_GE(a.y, ring) << frames[i].name;
        EXPECT_LE(a.x + a.width + ring, width) << frames[i].name;
        EXPECT_LE(a.y + a.height + ring, height) << frames[i].name;
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            const auto& b = places[j];
            // Extruded rings must stay `padding` apart on at least one axis.
            const int gap = 2 * ring + AtlasBuilder::padding;
            // Each frame brings its own ring, and the padding comes between the two, hence twice
            // the ring plus the padding. One axis is enough: frames stacked vertically may share
            // columns.
            const bool apart = a.x + a.width + gap <= b.x || b.x + b.width + gap <= a.x ||
                               a.y + a.height + gap <= b.y || b.y + b.height + gap <= a.y;
            EXPECT_TRUE(apart) << frames[i].name << " and " << frames[j].name << " too close";
        }
    }
    const Image texture = AtlasBuilder::compose(frames, places, width, height);
    texture.flush();
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto& p = places[i];
        const unsigned colour = frames[i].image.pixel(0, 0);
        // Three probes lie just outside the frame: diagonally off its top left corner, right of
        // its bottom row and under its middle. For a 100x112 frame the second is at x + 100, y +
        // 111. The last probe is the frame's own first pixel.
        const int probes[][2] = {{p.x - 1, p.y - 1},
                                 {p.x + p.width, p.y + p.height - 1},
                                 {p.x + p.width / 2, p.y + p.height},
                                 {p.x, p.y}};
        for (const auto& probe : probes) {
            EXPECT_EQ(texture.pixel(probe[0], probe[1]), colour)
                << frames[i].name << " at " << probe[0] << "," << probe[1];
        }
    }
}

TEST(AtlasBuilder, RefusesFramesLargerThanTheTexture) {
    std::vector<AtlasBuilder::Frame> frames;
    // The width alone rules it out: 300 exceeds the limit of 256, though the height of 10 would
    // fit.
    frames.push_back(solidFrame("huge", 300, 10, 0xffffffffu));
    std::vector<AtlasBuilder::Placement> places;
    int width = 0;
    int height = 0;
    EXPECT_FALSE(AtlasBuilder::pack(frames, 256, places, width, height));
}

} // namespace
} // namespace assetgen
