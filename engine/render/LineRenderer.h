#pragma once
// A polyline drawn with a width, e.g. a laser sight or a route on the map.
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    std::vector<Vector3> positions;   // the points in order, m (world or local space, see below)
    float startWidth = 0.1f;          // width at the first point, m
    float endWidth = 0.1f;            // width at the last point, m
    Color startColor = Color::white;  // tint at the first point (times the material colour)
    Color endColor = Color::white;    // tint at the last point
    bool useWorldSpace = true;        // false: positions are in the object's local space
    bool loop = false;                // joins the last point back to the first

    int positionCount() const { return int(positions.size()); }
    // Grows with copies of the last point (or the origin), or drops points from the end.
    void SetPositionCount(int count);
    // An index outside the list is ignored with a log line.
    void SetPosition(int index, const Vector3& position);
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& points) { positions = points; }
    void SetWidth(float start, float end);
    // A point of the line in world space.
    Vector3 WorldPoint(int index) const;

    Bounds localBounds() const override;
    Bounds bounds() const override;
    void DumpState(StateWriter& out) const override;
};

}  // namespace engine
