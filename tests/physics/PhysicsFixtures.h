#pragma once
// Small scenes shared by the physics tests: a ground, bodies with one shape, recorders.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/support/World.h"

namespace engine::physics_test {

// A static box whose top face is at y = top.
inline BoxCollider& MakeGround(testing::World& world, float top = 0, float size = 200) {
    SceneObject& g = world.Create("Ground");
    g.transform().SetPosition({0, top - 0.5f, 0});
    auto& box = g.AddComponent<BoxCollider>();
    box.size = {size, 1, size};
    return box;
}

template <class Shape>
PhysicsBody& MakeBody(testing::World& world, const Vector3& position, Shape** shape = nullptr,
                      const std::string& name = "Body") {
    SceneObject& o = world.Create(name);
    o.transform().SetPosition(position);
    Shape& s = o.AddComponent<Shape>();
    if (shape) *shape = &s;
    return o.AddComponent<PhysicsBody>();
}

inline PhysicsWorld& WorldOf(testing::World& world) {
    return world.engine().GetSubsystem<PhysicsWorld>();
}

}  // namespace engine::physics_test
