/*
 * Feeds one small picture to the frame converter in four byte layouts and expects the same
 * top-down RGBA bytes from each.
 */
#include "engine/render/FramePixels.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A 2 x 3 picture, rows top to bottom, every pixel different in each channel.
const std::vector<std::uint8_t> rgbaTopDown = {
    1,  2,  3,  4,  5,  6,  7,  8,  // top row
    9,  10, 11, 12, 13, 14, 15, 16, // middle row
    17, 18, 19, 20, 21, 22, 23, 24, // bottom row
};

// Builds the input by undoing what toRgba must do. For BGRA bottom-up, output row 0 comes from row
// 2, at offset 2 * 8 = 16, so its first pixel 17, 18, 19, 20 is stored as 19, 18, 17, 20.
std::vector<std::uint8_t> arranged(bool bgra, bool bottomUp) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row < 3; ++row) {
        const int from = bottomUp ? 2 - row : row;
        for (int px = 0; px < 2; ++px) {
            const std::uint8_t* p =
                &rgbaTopDown[static_cast<std::size_t>(from) * 8 + static_cast<std::size_t>(px) * 4];
            if (bgra) {
                out.insert(out.end(), {p[2], p[1], p[0], p[3]});
            } else {
                out.insert(out.end(), {p[0], p[1], p[2], p[3]});
            }
        }
    }
    return out;
}

TEST(FramePixelsTest, EveryLayoutBecomesRgbaTopDown) {
    using Layout = FramePixels::Layout;
    const struct Case {
        const char* name;
        Layout layout;
        bool bgra, bottomUp;
    } cases[] = {
        {"rgba top-down", Layout::RgbaTopDown, false, false},
        {"bgra top-down", Layout::BgraTopDown, true, false},
        {"rgba bottom-up", Layout::RgbaBottomUp, false, true},
        {"bgra bottom-up", Layout::BgraBottomUp, true, true},
    };
    for (const Case& c : cases) {
        // Width 2 and height 3 differ, so mixing them up would show.
        FramePixels frame{arranged(c.bgra, c.bottomUp), 2, 3, c.layout};
        frame.toRgba();
        // The layout tag must change along with the bytes, or a later reader would rearrange them
        // again.
        EXPECT_EQ(frame.layout, Layout::RgbaTopDown) << c.name;
        EXPECT_EQ(frame.bytes, rgbaTopDown) << c.name << ": expected the picture as drawn";
    }
}

} // namespace
} // namespace engine
