/*
 * Registers materials and renderers and supplies the world bounds that the visibility pass tests.
 * Enabling a renderer adds it to the render system and disabling removes it. Renderer::bounds asks
 * the subclass for a local box and carries it into world space; MeshRenderer answers with a fixed
 * box per primitive or one measured from its vertices, which it caches.
 */
#include "engine/render/Renderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_STRUCT(Material) {
    s.Field("color", &Material::color);
    s.Field("texture", &Material::texture);
    s.Field("textureOffset", &Material::textureOffset);
    s.Field("textureScale", &Material::textureScale);
}

ENGINE_REGISTER_COMPONENT(Renderer) {
    t.Field("material", &Renderer::material);
    t.Field("castShadows", &Renderer::castShadows);
    t.Field("receiveShadows", &Renderer::receiveShadows);
}

ENGINE_REGISTER_COMPONENT(MeshRenderer) {
    RegisterEnum<PrimitiveType>("PrimitiveType", {{"Box", PrimitiveType::Box},
                                                  {"Sphere", PrimitiveType::Sphere},
                                                  {"Capsule", PrimitiveType::Capsule},
                                                  {"Cylinder", PrimitiveType::Cylinder},
                                                  {"Plane", PrimitiveType::Plane},
                                                  {"Quad", PrimitiveType::Quad},
                                                  {"Custom", PrimitiveType::Custom}});
    // Material and shadow fields are registered on Renderer, so only the mesh fields follow.
    t.Inherits<Renderer>();
    t.Field("mesh", &MeshRenderer::mesh);
    t.Field("vertices", &MeshRenderer::vertices);
    t.Field("triangles", &MeshRenderer::triangles);
}

namespace {
// The world box around a local box under an affine transform.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
    const Vector3 c = m.MultiplyPoint3x4(local.center);
    const Vector3& e = local.extents;
    Vector3 ext;
    // Each world extent sums the absolute contributions of the local axes. Extents (1, 1, 1)
    // turned 45 degrees about y give x = 0.707 + 0.707 = 1.414; without the absolute values the
    // terms could cancel to 0. The result encloses the turned box and may be larger than the mesh
    // needs.
    for (int row = 0; row < 3; ++row)
        ext[row] =
            Mathf::Abs(m(row, 0)) * e.x + Mathf::Abs(m(row, 1)) * e.y + Mathf::Abs(m(row, 2)) * e.z;
    Bounds b;
    b.center = c;
    b.extents = ext;
    return b;
}
}  // namespace

Bounds Renderer::bounds() const {
    return TransformBounds(transform().localToWorldMatrix(), localBounds());
}

void Renderer::OnEnable() {
    RenderSystem::Current().AddRenderer(*this);
}
// Pairs with OnEnable to keep one list entry per enabled renderer, which AddRenderer relies on. It
// also clears visible_.
void Renderer::OnDisable() {
    RenderSystem::Current().RemoveRenderer(*this);
}

void Renderer::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    // The result of the last visibility pass, or false once disabled.
    out.Bool("isVisible", visible_);
    const Color& c = material.color;
    out.BeginObject("color");
    out.Number("r", c.r);
    out.Number("g", c.g);
    out.Number("b", c.b);
    out.Number("a", c.a);
    out.EndObject();
}

Bounds MeshRenderer::PrimitiveBounds(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box:
            return Bounds(Vector3::zero, Vector3::one);
        case PrimitiveType::Sphere:
            return Bounds(Vector3::zero, Vector3::one);
        case PrimitiveType::Capsule:
        case PrimitiveType::Cylinder:
            return Bounds(Vector3::zero, {1, 2, 1});
        case PrimitiveType::Plane:
            return Bounds(Vector3::zero, {10, 0, 10});
        case PrimitiveType::Quad:
            return Bounds(Vector3::zero, {1, 1, 0});
        case PrimitiveType::Custom:
            // Custom has no fixed box; localBounds measures the vertices instead of coming here.
            break;
    }
    return Bounds();
}

void MeshRenderer::SetMesh(std::vector<Vector3> newVertices, std::vector<int> newTriangles) {
    vertices = std::move(newVertices);
    triangles = std::move(newTriangles);
    // Without this, localBounds would go on returning the old primitive's box and ignore the new
    // vertices.
    mesh = PrimitiveType::Custom;
    // New vertices may have the same count and even the same address as the old ones; the version
    // still tells them apart in the cache check.
    ++meshVersion_;
}

Bounds MeshRenderer::localBounds() const {
    if (mesh != PrimitiveType::Custom) return PrimitiveBounds(mesh);
    // The box is measured again when the buffer address, the vertex count or the mesh version
    // differs from the last measurement; otherwise the pass reuses it without walking the
    // vertices.
    if (cachedData_ != vertices.data() || cachedCount_ != vertices.size() ||
        cachedVersion_ != meshVersion_) {
        cachedData_ = vertices.data();
        cachedCount_ = vertices.size();
        cachedVersion_ = meshVersion_;
        // Reset first, so a mesh emptied of vertices gets the default box and not the previous
        // one.
        cachedBounds_ = Bounds();
        if (!vertices.empty()) {
            Vector3 lo = vertices[0], hi = vertices[0];
            for (const Vector3& v : vertices) {
                if (!Mathf::IsFinite(v)) continue;
                lo = Vector3::Min(lo, v);
                hi = Vector3::Max(hi, v);
            }
            cachedBounds_ = Bounds::FromMinMax(lo, hi);
        }
    }
    return cachedBounds_;
}

}  // namespace engine
