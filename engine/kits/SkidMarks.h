#pragma once
// Skid marks behind sliding tyres, drawn as line renderers from a fixed pool made when it starts:
// a wheel that slides lays a mark point by point; a mark that is full goes on in the next one;
// when every mark is in use the oldest is wiped and reused. Nothing is created per step.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/LineRenderer.h"

namespace engine {

class SkidMarks : public Behaviour {
public:
    std::vector<Ref<WheelCollider>> wheels;  // empty: every wheel collider under this object
    int poolSize = 12;                       // marks (line renderers) at most
    int maxPoints = 40;                      // points per mark
    float slipThreshold = 1.6f;              // tyre slip (share of its friction peak) that marks
    float minSpeed = 1.5f;                   // m/s the tyre must move over the ground to mark it
    float minSegmentLength = 0.25f;          // m between points
    float width = 0.18f;                     // m
    float lift = 0.02f;                      // m above the ground, against flicker
    Color color{0.08f, 0.08f, 0.08f, 0.85f};

    int markCount() const { return int(run_.value.pool.size()); }
    int marksInUse() const;               // marks that hold points
    int laying() const;                   // wheels laying a mark now
    LineRenderer* mark(int index) const;  // null out of range

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Runtime {
        bool setup = false;
        std::vector<Ref<LineRenderer>> pool;
        std::vector<int> active;  // per wheel: the mark it lays, or -1
        int next = 0;             // the mark to take next (the oldest)
    };
    void Setup();
    int TakeMark(const Vector3& from, bool continuing);
    detail::Fresh<Runtime> run_;
};

}  // namespace engine
