/*
 * Edits a list of points and works out the space they fill. The same list holds world or local
 * positions depending on useWorldSpace, so WorldPoint and bounds() check that flag before applying
 * the transform. Switching the flag reinterprets the stored points without converting them.
 */
#include "engine/render/LineRenderer.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(LineRenderer) {
    t.Inherits<Renderer>();
    t.Field("positions", &LineRenderer::positions);
    t.Field("startWidth", &LineRenderer::startWidth);
    t.Field("endWidth", &LineRenderer::endWidth);
    t.Field("startColor", &LineRenderer::startColor);
    t.Field("endColor", &LineRenderer::endColor);
    t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
    t.Field("loop", &LineRenderer::loop);
}

void LineRenderer::SetPositionCount(int count) {
    if (count < 0) count = 0;
    // Taken before the resize, while the old last point is still there. Growing from 2 points to 4
    // repeats the second one twice, adding no visible length until they are set.
    const Vector3 fill = positions.empty() ? Vector3::zero : positions.back();
    positions.resize(size_t(count), fill);
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    // An index equal to the count is rejected too: this never appends, so call SetPositionCount
    // first.
    if (index < 0 || index >= positionCount()) {
        Log::Warning("LineRenderer " + name() + ": SetPosition index " + std::to_string(index) +
                     " outside 0.." + std::to_string(positionCount() - 1));
        return;
    }
    positions[size_t(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3::zero;
    return positions[size_t(index)];
}

void LineRenderer::SetWidth(float start, float end) {
    // Each width is judged alone, so a negative or non-finite one keeps its old value while the
    // other still changes.
    if (Mathf::IsFinite(start) && start >= 0) startWidth = start;
    if (Mathf::IsFinite(end) && end >= 0) endWidth = end;
}

Vector3 LineRenderer::WorldPoint(int index) const {
    const Vector3 p = GetPosition(index);
    return useWorldSpace ? p : transform().TransformPoint(p);
}

Bounds LineRenderer::localBounds() const {
    if (positions.empty()) return Bounds();
    // Starts from the first point, not zero, so the box does not stretch to the origin.
    Vector3 lo = positions[0], hi = positions[0];
    for (const Vector3& p : positions) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    Bounds b = Bounds::FromMinMax(lo, hi);
    // The points only trace the centre line; the wider end's width makes room for the thickness.
    b.Expand(Mathf::Max(startWidth, endWidth));
    return b;
}

Bounds LineRenderer::bounds() const {
    if (!useWorldSpace) return Renderer::bounds();
    // World-space points already give a world box, so the object's transform must not be applied
    // again.
    return localBounds();
}

void LineRenderer::DumpState(StateWriter& out) const {
    Renderer::DumpState(out);
    out.Number("positionCount", positionCount());
}

}  // namespace engine
