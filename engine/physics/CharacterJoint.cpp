/*
 * Enters the joint into the current physics world while the component is enabled, and registers
 * its settings by name so they can be reached as fields.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

PhysicsBody* CharacterJoint::body() const {
    return GetComponent<PhysicsBody>();
}

void CharacterJoint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddJoint(*this);
}

void CharacterJoint::OnDisable() {
    // Leaves through the world recorded in state_ rather than the current one, so a joint that
    // never joined a world does nothing here.
    if (state_.value.world) state_.value.world->RemoveJoint(*this);
}

ENGINE_REGISTER_COMPONENT(CharacterJoint) {
    t.Field("connectedBody", &CharacterJoint::connectedBody);
    t.Field("anchor", &CharacterJoint::anchor);
    t.Field("axis", &CharacterJoint::axis);
    t.Field("swingAxis", &CharacterJoint::swingAxis);
    t.Field("lowTwistLimit", &CharacterJoint::lowTwistLimit);
    t.Field("highTwistLimit", &CharacterJoint::highTwistLimit);
    t.Field("swing1Limit", &CharacterJoint::swing1Limit);
    t.Field("swing2Limit", &CharacterJoint::swing2Limit);
    t.Field("enableCollision", &CharacterJoint::enableCollision);
    t.Field("breakForce", &CharacterJoint::breakForce);
}

}  // namespace engine
