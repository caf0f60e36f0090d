#pragma once
// Renderers: what is drawn on an object, with its material and bounds. Visibility (OnBecameVisible
// / OnBecameInvisible on the object's components) follows the world bounds of each enabled one.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// How a surface looks. The grey-box app draws the colour with simple lighting; a texture name
// shows as a pattern that moves with the offset.
struct Material {
    Color color = Color::white;           // tint, linear RGB with alpha
    std::string texture;                  // texture name; empty for plain colour
    Vector2 textureOffset;                // added to the texture coordinates (scroll it for motion)
    Vector2 textureScale = Vector2::one;  // texture repeats across the surface
};

class Renderer : public Behaviour {
public:
    Renderer() = default;
    // A clone starts unseen: its first pass reports it visible if it is.
    Renderer(const Renderer& other)
        : Behaviour(other),
          material(other.material),
          castShadows(other.castShadows),
          receiveShadows(other.receiveShadows) {}

    Material material;
    bool castShadows = true;
    bool receiveShadows = true;

    // Local-space box of what is drawn, before the object's transform.
    virtual Bounds localBounds() const = 0;
    // World-space axis-aligned box around what is drawn.
    virtual Bounds bounds() const;
    // Seen by at least one enabled camera that counts for visibility (as of the last pass).
    bool isVisible() const { return visible_; }

    void OnEnable() override;
    void OnDisable() override;
    void DumpState(StateWriter& out) const override;

private:
    friend class RenderSystem;
    bool visible_ = false;
};

// The shapes the grey-box app draws, each of unit size like the usual primitives: Box 1×1×1,
// Sphere diameter 1, Capsule and Cylinder 1 wide and 2 tall along y, Plane 10×10 on x/z facing +y,
// Quad 1×1 on x/y facing -z. Custom uses the renderer's vertices and triangles.
enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Plane, Quad, Custom };

class MeshRenderer : public Renderer {
public:
    PrimitiveType mesh = PrimitiveType::Box;
    // A static mesh from data (mesh == Custom): local positions, m, and index triples.
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    // Replaces the custom mesh (and selects Custom).
    void SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles);
    // Bumped whenever SetMesh replaces the data, so the app can rebuild what it uploaded.
    uint32_t meshVersion() const { return meshVersion_; }

    // The unit bounds of a primitive (Custom: empty at the origin).
    static Bounds PrimitiveBounds(PrimitiveType type);

    Bounds localBounds() const override;

private:
    uint32_t meshVersion_ = 0;
    // Custom bounds, recomputed when the vertex data moves or changes size.
    mutable Bounds cachedBounds_;
    mutable const Vector3* cachedData_ = nullptr;
    mutable size_t cachedCount_ = 0;
    mutable uint32_t cachedVersion_ = ~0u;
};

}  // namespace engine
