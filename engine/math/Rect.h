/*
 * An axis-aligned rectangle stored as its minimum corner and size, with the other edges computed
 * on demand. The tests and the union expect width and height not to be negative.
 */
#pragma once

#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

#include <algorithm>

namespace engine {

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}

    [[nodiscard]] constexpr float minX() const { return origin.x; }
    [[nodiscard]] constexpr float midX() const { return origin.x + size.width / 2; }
    [[nodiscard]] constexpr float maxX() const { return origin.x + size.width; }
    [[nodiscard]] constexpr float minY() const { return origin.y; }
    [[nodiscard]] constexpr float midY() const { return origin.y + size.height / 2; }
    [[nodiscard]] constexpr float maxY() const { return origin.y + size.height; }

    // Inclusive on every edge: rectangles that only touch intersect.
    [[nodiscard]] constexpr bool intersectsRect(const Rect& o) const {
        // They miss each other only if one ends before the other starts. Spans 0 to 10 and 10 to
        // 20 meet, as 10 < 10 is false.
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    [[nodiscard]] constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // An empty rectangle still counts as a point: (0, 0, 0, 0) joined with (5, 5, 1, 1) gives (0,
    // 0, 6, 6).
    [[nodiscard]] constexpr Rect unionWith(const Rect& o) const {
        const float x0 = std::min(minX(), o.minX());
        const float y0 = std::min(minY(), o.minY());
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }
    constexpr bool operator==(const Rect&) const = default;
};

} // namespace engine
