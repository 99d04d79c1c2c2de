#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// A drawn frame's pixels in whatever layout the backend reads fastest; toRgba turns them into
// RGBA8 rows top to bottom. Captures read on the engine thread and convert on their worker, so
// the frame loop pays for one copy only.
struct FramePixels {
    enum class Layout : std::uint8_t {
        RgbaTopDown,
        BgraTopDown,
        RgbaBottomUp, // OpenGL's order: the bottom row first
        BgraBottomUp,
    };

    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
    Layout layout = Layout::RgbaTopDown;

    // In place; afterwards layout is RgbaTopDown.
    void toRgba();
};

} // namespace engine
