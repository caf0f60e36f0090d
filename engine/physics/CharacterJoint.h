#pragma once
// A ball joint with a twist limit about its axis and a swing cone around it (ragdoll limbs). It
// sits on the object of one body and ties it to connectedBody (or to the world when none).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {

class PhysicsWorld;

class CharacterJoint : public Component {
public:
    Ref<PhysicsBody> connectedBody;      // the other body; null joins this body to the world
    Vector3 anchor;                      // joint point in this object's local frame, object units
    Vector3 axis{1, 0, 0};               // twist axis in this object's local frame
    Vector3 swingAxis{0, 1, 0};          // swing 1 axis in this object's local frame (⊥ axis)
    float lowTwistLimit = -20;           // degrees about axis, <= 0
    float highTwistLimit = 70;           // degrees about axis, >= 0
    float swing1Limit = 40;              // degrees of swing about swingAxis
    float swing2Limit = 40;              // degrees of swing about the third axis
    bool enableCollision = false;        // whether the two joined bodies still collide
    float breakForce = Mathf::Infinity;  // N: a joint pulled harder than this breaks for good

    // True once the joint broke.
    bool broken() const { return state_.value.broken; }
    // The body on this object (null when none).
    PhysicsBody* body() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    struct State {
        PhysicsWorld* world = nullptr;
        uint32_t slot = UINT32_MAX;
        bool broken = false;
    };
    detail::Fresh<State> state_;
};

}  // namespace engine
