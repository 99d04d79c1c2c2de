#pragma once

#include "engine/math/Color.h"

#include <cstdint>

namespace engine {

// One corner of a quad: position in window design units (origin bottom-left), texture
// coordinates in 0..1 (v = 0 at the texture's top row), colour with alpha.
struct Vertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    Color4B color;
};

// Corners in the order bottom-left, bottom-right, top-left, top-right; drawn as two triangles
// (0, 1, 2) and (2, 1, 3).
struct Quad {
    Vertex corners[4];
};

enum class BlendMode : std::uint8_t {
    Alpha,         // straight alpha: src·a + dst·(1 − a)
    Additive,      // src·a + dst
    Premultiplied, // src + dst·(1 − a)
    Opaque,        // src replaces dst
};

} // namespace engine
