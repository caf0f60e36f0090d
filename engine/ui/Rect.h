#pragma once
// An axis-aligned 2D rectangle: widget rects, on-screen control rects, immediate-mode GUI rects.
#include "engine/core/Math.h"

namespace engine {

struct Rect {
    float x = 0, y = 0;           // the corner with the smallest coordinates, pixels
    float width = 0, height = 0;  // pixels; never negative in rects the engine makes

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height)
        : x(x), y(y), width(width), height(height) {}
    static constexpr Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 min() const { return {x, y}; }
    constexpr Vector2 max() const { return {x + width, y + height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vector2 size() const { return {width, height}; }
    // The point at (u, v) of the rect: (0, 0) the min corner, (1, 1) the max corner.
    constexpr Vector2 PointAt(float u, float v) const { return {x + width * u, y + height * v}; }
    // Edges count as inside.
    constexpr bool Contains(const Vector2& p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    // The overlap of two rects; zero size when they do not overlap.
    static constexpr Rect Intersect(const Rect& a, const Rect& b) {
        const float x0 = Mathf::Max(a.x, b.x), y0 = Mathf::Max(a.y, b.y);
        const float x1 = Mathf::Min(a.xMax(), b.xMax()), y1 = Mathf::Min(a.yMax(), b.yMax());
        return {x0, y0, Mathf::Max(0.0f, x1 - x0), Mathf::Max(0.0f, y1 - y0)};
    }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) {
    return !(a == b);
}

}  // namespace engine
