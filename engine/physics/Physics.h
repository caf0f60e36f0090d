#pragma once
// Scene queries, gravity, layer names and the layer collision matrix, over the current engine's
// physics world. Queries see the colliders as of the last physics step (plus colliders enabled
// since); call SyncTransforms() first to see transforms moved after it.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class PhysicsBody;
class SceneObject;
class Transform;

// Fixed layer numbers the game and the scene files use. Unnamed layers have the name "".
namespace Layers {
constexpr int Default = 0;
constexpr int TransparentFX = 1;
constexpr int IgnoreRaycast = 2;  // left out of the default query mask
constexpr int Water = 4;
constexpr int UI = 5;
constexpr int Player = 8;
constexpr int Ragdoll = 9;
constexpr int Vehicle = 10;
constexpr int NPC = 11;
constexpr int Minimap = 12;
constexpr int Count = 32;
}  // namespace Layers

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// What a query sees when no mask is given: everything but "Ignore Raycast".
constexpr uint32_t kDefaultRaycastLayers = kAllLayers & ~(1u << Layers::IgnoreRaycast);

// Whether a query reports trigger colliders.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
    Vector3 point;       // world, m
    Vector3 normal;      // world, unit, the surface normal at the hit
    float distance = 0;  // m along the (unit) direction from the origin
    Collider* collider = nullptr;
    PhysicsBody* body = nullptr;  // null for static colliders
    int triangleIndex = -1;       // mesh colliders: the triangle hit, else -1

    SceneObject* sceneObject() const;  // the collider's object
    Transform* transform() const;      // the collider's transform
};

class Physics {
public:
    // The first collider along the ray (direction need not be unit; zero hits nothing). Colliders
    // the origin is inside of are skipped. maxDistance in m.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    static bool Raycast(const Vector3& origin, const Vector3& direction,
                        float maxDistance = Mathf::Infinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity,
                        uint32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    // Ray from start to end.
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                         uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggers triggers = QueryTriggers::Ignore);
    // Every hit along the ray, nearest first (one per collider); returns the count. out is
    // cleared first.
    static int RaycastAll(const Vector3& origin, const Vector3& direction,
                          std::vector<RaycastHit>& out, float maxDistance = Mathf::Infinity,
                          uint32_t layerMask = kDefaultRaycastLayers,
                          QueryTriggers triggers = QueryTriggers::Ignore);
    static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& out,
                          float maxDistance = Mathf::Infinity,
                          uint32_t layerMask = kDefaultRaycastLayers,
                          QueryTriggers triggers = QueryTriggers::Ignore);
    // A sphere of radius (m) swept along the ray; hit.point is on the collider's surface and
    // hit.distance is how far the centre travelled. Colliders overlapping the start are skipped.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                           RaycastHit& hit, float maxDistance = Mathf::Infinity,
                           uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggers triggers = QueryTriggers::Ignore);
    static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit,
                           float maxDistance = Mathf::Infinity,
                           uint32_t layerMask = kDefaultRaycastLayers,
                           QueryTriggers triggers = QueryTriggers::Ignore);
    // Colliders touching or inside the sphere, in a stable order; returns the count. out is
    // cleared first.
    static int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                             uint32_t layerMask = kAllLayers,
                             QueryTriggers triggers = QueryTriggers::Ignore);
    static bool CheckSphere(const Vector3& center, float radius,
                            uint32_t layerMask = kDefaultRaycastLayers,
                            QueryTriggers triggers = QueryTriggers::Ignore);

    // m/s², world. Default (0, -9.81, 0).
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);

    // Layer names ("" for unnamed or out-of-range layers) and back (-1 when unknown).
    static std::string_view LayerToName(int layer);
    static int NameToLayer(std::string_view name);
    // The mask of the named layers; unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> layerNames);
    template <class... Names>
    static uint32_t GetMask(const Names&... names) {
        return GetMask({std::string_view(names)...});
    }

    // The collision matrix of the current world (all pairs collide by default). Also decides
    // which trigger overlaps are reported.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Brings moved transforms into the world now instead of at the next step.
    static void SyncTransforms();
};

}  // namespace engine
