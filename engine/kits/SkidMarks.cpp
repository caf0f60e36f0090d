/*
 * Draws tyre marks by feeding ground contact points into a ring of reusable line renderers. Setup
 * builds the pool once, and each physics step then decides per wheel whether to extend its mark,
 * begin one or let go. `active` ties a wheel to a pool index, and TakeMark is where marks are
 * handed out and taken back, so that two wheels do not write to the same line.
 */
#include "engine/kits/SkidMarks.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/kits/DriveMath.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {

void SkidMarks::Setup() {
    Runtime& r = run_.value;
    // Start and FixedUpdate both call this; the flag keeps a second pool from being made.
    if (r.setup) return;
    r.setup = true;
    // Must come before `active` is sized, since it may fill the wheel list that `active` is
    // indexed alongside.
    FindWheelsIfNone(sceneObject(), wheels);
    r.active.assign(wheels.size(), -1);
    const int count = std::max(0, poolSize);
    // Two points are the least that show a segment, and a continued mark already spends one on the
    // joint.
    const int points = std::max(2, maxPoints);
    r.pool.reserve(size_t(count));
    Engine& engine = Engine::Current();
    for (int i = 0; i < count; ++i) {
        // Roots of their own: marks stay on the ground where they were laid.
        SceneObject& o = engine.CreateObject(name() + " SkidMark");
        auto& line = o.AddComponent<LineRenderer>();
        line.positions.reserve(size_t(points));
        // Width and colour are copied once here, so later changes to the fields do not reach
        // existing marks.
        line.startWidth = line.endWidth = width;
        line.material.color = color;
        line.castShadows = false;
        r.pool.push_back(&line);
    }
}

void SkidMarks::Start() {
    Setup();
}

// Hands out pool slots in a ring: with 12 marks, slot 11 is followed by slot 0. Returns -1 when
// the pool is empty. With `continuing`, the new mark opens at `from` so that it joins the previous
// one without a gap.
int SkidMarks::TakeMark(const Vector3& from, bool continuing) {
    Runtime& r = run_.value;
    if (r.pool.empty()) return -1;
    const int m = r.next;
    r.next = (r.next + 1) % int(r.pool.size());
    // Whoever was laying the oldest mark lets go of it.
    for (int& a : r.active)
        if (a == m) a = -1;
    if (LineRenderer* line = r.pool[size_t(m)].get()) {
        line->positions.clear();  // keeps its capacity
        if (continuing) line->positions.push_back(from);
    }
    return m;
}

void SkidMarks::FixedUpdate() {
    Setup();
    Runtime& r = run_.value;
    const size_t points = size_t(std::max(2, maxPoints));
    for (size_t i = 0; i < wheels.size(); ++i) {
        const WheelCollider* w = wheels[i].get();
        WheelHit hit;
        const PhysicsBody* body = w ? w->attachedBody() : nullptr;
        // The order matters: the body is tested before it is used, and GetGroundHit fills `hit`
        // before its point is read. A wheel failing any test ends its mark, and its next slide
        // starts a new one.
        if (!w || !body || WheelSlipAmount(*w) < slipThreshold || !w->GetGroundHit(hit) ||
            body->GetPointVelocity(hit.point).magnitude() < minSpeed) {
            r.active[i] = -1;
            continue;
        }
        const Vector3 p = hit.point + hit.normal * lift;
        if (r.active[i] < 0) r.active[i] = TakeMark(p, false);
        LineRenderer* line = r.active[i] >= 0 ? r.pool[size_t(r.active[i])].get() : nullptr;
        if (!line) continue;
        // Skipping close points makes a mark's length depend on distance, not time: 40 points at
        // 0.25 m cover at least 9.75 m.
        if (!line->positions.empty() &&
            Vector3::Distance(line->positions.back(), p) < minSegmentLength)
            continue;
        if (line->positions.size() >= points) {
            // A copy, because in a pool of one mark TakeMark clears the very list this point comes
            // from.
            const Vector3 last = line->positions.back();
            r.active[i] = TakeMark(last, true);
            line = r.active[i] >= 0 ? r.pool[size_t(r.active[i])].get() : nullptr;
            if (!line) continue;
        }
        line->positions.push_back(p);
    }
}

// Marks already laid stay visible; letting go keeps a later slide from being joined to them by a
// long straight line.
void SkidMarks::OnDisable() {
    for (int& a : run_.value.active)
        a = -1;
}

// The marks are root objects, so they would outlive this component if not destroyed here.
void SkidMarks::OnDestroy() {
    for (Ref<LineRenderer>& line : run_.value.pool)
        if (LineRenderer* l = line.get()) Destroy(&l->sceneObject());
    run_.value.pool.clear();
}

int SkidMarks::marksInUse() const {
    int n = 0;
    for (const Ref<LineRenderer>& line : run_.value.pool)
        if (const LineRenderer* l = line.get(); l && !l->positions.empty()) ++n;
    return n;
}

int SkidMarks::laying() const {
    int n = 0;
    for (int a : run_.value.active)
        n += a >= 0;
    return n;
}

// Also null when the line renderer in that slot is gone.
LineRenderer* SkidMarks::mark(int index) const {
    const auto& pool = run_.value.pool;
    return index >= 0 && size_t(index) < pool.size() ? pool[size_t(index)].get() : nullptr;
}

ENGINE_REGISTER_COMPONENT(SkidMarks) {
    t.Field("wheels", &SkidMarks::wheels);
    t.Field("poolSize", &SkidMarks::poolSize);
    t.Field("maxPoints", &SkidMarks::maxPoints);
    t.Field("slipThreshold", &SkidMarks::slipThreshold);
    t.Field("minSpeed", &SkidMarks::minSpeed);
    t.Field("minSegmentLength", &SkidMarks::minSegmentLength);
    t.Field("width", &SkidMarks::width);
    t.Field("lift", &SkidMarks::lift);
    t.Field("color", &SkidMarks::color);
}

}  // namespace engine
