/*
 * Converts a frame to RGBA rows from the top in place: rows are flipped first if needed, then red
 * and blue are swapped. bytes must hold width * height * 4 bytes without row padding.
 */
#include "engine/render/FramePixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace engine {

namespace {

// Bytes B G R A to R G B A, a word at a time (the compiler vectorises the loop).
void swapRedBlue(std::uint8_t* row, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t p;
        // memcpy allows for a row that is not aligned for 32-bit access.
        std::memcpy(&p, row + i * 4, 4);
        if constexpr (std::endian::native == std::endian::little) {
            // Bytes 11 22 33 44 load as 0x44332211 and become 0x44112233, stored as 33 22 11 44.
            p = (p & 0xff00ff00u) | ((p & 0x00ff0000u) >> 16) | ((p & 0x000000ffu) << 16);
        } else {
            p = (p & 0x00ff00ffu) | ((p & 0xff000000u) >> 16) | ((p & 0x0000ff00u) << 16);
        }
        std::memcpy(row + i * 4, &p, 4);
    }
}

} // namespace

void FramePixels::toRgba() {
    // An empty frame has nothing to convert and is only relabelled.
    if (layout == Layout::RgbaTopDown || width <= 0 || height <= 0) {
        layout = Layout::RgbaTopDown;
        return;
    }
    const auto rowPixels = static_cast<std::size_t>(width);
    const std::size_t rowBytes = rowPixels * 4;
    if (layout == Layout::RgbaBottomUp || layout == Layout::BgraBottomUp) {
        std::vector<std::uint8_t> row(rowBytes);
        // Rows swap from the outside in; with height 3, rows 0 and 2 change places and row 1
        // stays.
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::uint8_t* a = bytes.data() + rowBytes * static_cast<std::size_t>(top);
            std::uint8_t* b = bytes.data() + rowBytes * static_cast<std::size_t>(bottom);
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }
    if (layout == Layout::BgraTopDown || layout == Layout::BgraBottomUp) {
        for (int y = 0; y < height; ++y) {
            swapRedBlue(bytes.data() + rowBytes * static_cast<std::size_t>(y), rowPixels);
        }
    }
    layout = Layout::RgbaTopDown;
}

} // namespace engine
