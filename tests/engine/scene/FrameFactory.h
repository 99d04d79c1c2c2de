/*
 * Builds textures and sprite frames in memory, filling in white pixels and an original size where
 * the caller gives none.
 */
#pragma once

#include "engine/media/SpriteFrame.h"
#include "engine/media/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

// Autoreleased textures and frames made by hand, for tests that need no atlas files.
inline engine::Texture* makeTexture(int width, int height, std::vector<std::uint8_t> rgba = {}) {
    // No pixels given means opaque white: four bytes of 255 per pixel, so 2 by 3 takes 24 bytes.
    if (rgba.empty()) {
        rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    }
    auto* texture = new engine::Texture("test.png", width, height, std::move(rgba));
    texture->autorelease();
    return texture;
}

inline engine::SpriteFrame* makeFrame(const std::string& name, engine::Texture* texture,
                                      engine::Rect region, bool rotated = false,
                                      engine::Vec2 offset = {}, engine::Size originalSize = {}) {
    if (originalSize == engine::Size{}) {
        // A rotated region lies on its side, so its sides are swapped back: 30 by 20 gives an
        // original size of 20 by 30.
        originalSize = rotated ? engine::Size{region.size.height, region.size.width} : region.size;
    }
    auto* frame = new engine::SpriteFrame(name, texture, region, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

} // namespace enginetest
