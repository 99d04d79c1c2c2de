/*
 * A 2D affine map held as six floats, which transforms points and rectangles, chains with other
 * maps and can be undone. The default values form the identity.
 */
#pragma once

#include "engine/math/Rect.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }

    [[nodiscard]] constexpr Vec2 apply(Vec2 p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    // The axis-aligned box around the transformed rectangle.
    [[nodiscard]] Rect apply(const Rect& r) const {
        // All four corners are needed because rotation or skew can make any of them an extreme. A
        // quarter turn (a=0, b=1, c=-1, d=0) takes the rectangle (0, 0, 2, 1) to (-1, 0, 1, 2).
        const Vec2 p[4] = {apply(Vec2{r.minX(), r.minY()}), apply(Vec2{r.maxX(), r.minY()}),
                           apply(Vec2{r.minX(), r.maxY()}), apply(Vec2{r.maxX(), r.maxY()})};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Vec2& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // this ∘ inner: apply inner first, then this.
    [[nodiscard]] constexpr AffineTransform concat(const AffineTransform& inner) const {
        return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
                a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
                a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    // Needs a non-zero determinant. Scaling by 2 with tx = 10 inverts to scale 0.5 and tx = -5, so
    // 3 maps to 16 and back to 3.
    [[nodiscard]] constexpr AffineTransform inverse() const {
        const float det = a * d - b * c;
        return {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
};

} // namespace engine
