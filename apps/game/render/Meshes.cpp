/*
 * Builds vertex and index lists on the CPU. Flat shapes are made of quads whose corners are added
 * just before their indices; round ones turn a profile of rings about the y axis, and the cylinder
 * is closed with two discs. The appending helpers offset their indices by the vertices already in
 * the mesh, so several pieces can share one MeshData. Custom meshes take their own path, which
 * copies the corners of each triangle.
 */
#include "apps/game/render/Meshes.h"

#include <cmath>

namespace app {

using engine::Mathf;
using engine::Vector3;

namespace {

void Add(MeshData& m, const Vector3& p, const Vector3& n, float u, float v) {
    m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, u, v});
}

// Two triangles over the last four vertices added (a quad in order).
void Quad(MeshData& m) {
    // Needs four vertices to be there already, or the subtraction wraps. With 8 vertices b is 4
    // and the indices are 4, 5, 6, 4, 6, 7.
    const uint32_t b = uint32_t(m.vertices.size()) - 4;
    m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

MeshData Box() {
    MeshData m;
    // Each face: its normal and two in-plane axes; corners go round the face.
    const Vector3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        // Half-length axes give a unit cube about the origin: on the +x face c - a - b is (0.5,
        // -0.5, -0.5). Faces share no vertices, 24 in all, which keeps the normals flat and the
        // edges hard.
        const Vector3 n = f[0], a = f[1] * 0.5f, b = f[2] * 0.5f, c = n * 0.5f;
        Add(m, c - a - b, n, 0, 0);
        Add(m, c + a - b, n, 1, 0);
        Add(m, c + a + b, n, 1, 1);
        Add(m, c - a + b, n, 0, 1);
        Quad(m);
    }
    return m;
}

// A surface of revolution about y: ring i at height y(i) with radius r(i); normals given.
struct Ring {
    float y, r, ny, nr;  // height, radius, normal's y and radial part
    float v;
};

void Lathe(MeshData& m, const std::vector<Ring>& rings, int segments) {
    const uint32_t base = uint32_t(m.vertices.size());
    for (const Ring& ring : rings)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * Mathf::PI * float(s) / float(segments);
            const float ca = std::cos(a), sa = std::sin(a);
            Add(m, {ring.r * ca, ring.y, ring.r * sa}, {ring.nr * ca, ring.ny, ring.nr * sa},
                float(s) / float(segments), ring.v);
        }
    const uint32_t row = uint32_t(segments + 1);
    for (uint32_t i = 0; i + 1 < rings.size(); ++i)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            // b is the same column one ring further on. With base 0, 24 segments, i = 1 and s = 2,
            // a is 27 and b is 52.
            const uint32_t a = base + i * row + s, b = a + row;
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// A flat disc at height y facing up or down.
void Cap(MeshData& m, float y, float r, bool up, int segments) {
    const Vector3 n{0, up ? 1.0f : -1.0f, 0};
    // The rim vertices follow the centre directly, which the fan's centre + 1 + s relies on.
    const uint32_t centre = uint32_t(m.vertices.size());
    Add(m, {0, y, 0}, n, 0.5f, 0.5f);
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * Mathf::PI * float(s) / float(segments);
        Add(m, {r * std::cos(a), y, r * std::sin(a)}, n, 0.5f + 0.5f * std::cos(a),
            0.5f + 0.5f * std::sin(a));
    }
    for (uint32_t s = 0; s < uint32_t(segments); ++s)
        m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
}

// Hemisphere rings from the equator (t = 0) to the pole (t = 1), offset along y.
void Hemisphere(std::vector<Ring>& rings, float radius, float offset, bool top, int steps) {
    for (int i = 0; i <= steps; ++i) {
        // The lower half counts t down, so its rings run from pole to equator and y rises through
        // both halves when they are joined.
        const float t = float(top ? i : steps - i) / float(steps);
        const float a = t * Mathf::PI * 0.5f;
        const float ny = std::sin(a) * (top ? 1.0f : -1.0f), nr = std::cos(a);
        // The v coordinate is 0 at the bottom pole, 0.5 on the equator and 1 at the top.
        rings.push_back({offset + ny * radius, nr * radius, ny, nr, 0.5f + 0.5f * ny});
    }
}

}  // namespace

MeshData BuildPrimitive(engine::PrimitiveType type) {
    using engine::PrimitiveType;
    constexpr int kSegments = 24;
    MeshData m;
    switch (type) {
        case PrimitiveType::Box:
            return Box();
        case PrimitiveType::Sphere: {
            std::vector<Ring> rings;
            Hemisphere(rings, 0.5f, 0, false, 8);
            rings.pop_back();  // the equator ring appears in both halves
            Hemisphere(rings, 0.5f, 0, true, 8);
            Lathe(m, rings, kSegments);
            return m;
        }
        case PrimitiveType::Capsule: {
            // Both equator rings stay this time: they lie at y = -0.5 and 0.5, and the band Lathe
            // puts between them is the capsule's straight side.
            std::vector<Ring> rings;
            Hemisphere(rings, 0.5f, -0.5f, false, 6);
            Hemisphere(rings, 0.5f, 0.5f, true, 6);
            Lathe(m, rings, kSegments);
            return m;
        }
        case PrimitiveType::Cylinder:
            // The side's rim has radial normals and the caps add their own rim vertices with
            // vertical ones, so the edge stays sharp.
            Lathe(m, {{-1, 0.5f, 0, 1, 0}, {1, 0.5f, 0, 1, 1}}, kSegments);
            Cap(m, 1, 0.5f, true, kSegments);
            Cap(m, -1, 0.5f, false, kSegments);
            return m;
        case PrimitiveType::Plane:
            Add(m, {-5, 0, -5}, Vector3::up, 0, 0);
            Add(m, {-5, 0, 5}, Vector3::up, 0, 1);
            Add(m, {5, 0, 5}, Vector3::up, 1, 1);
            Add(m, {5, 0, -5}, Vector3::up, 1, 0);
            Quad(m);
            return m;
        case PrimitiveType::Quad:
            Add(m, {-0.5f, -0.5f, 0}, Vector3::back, 0, 0);
            Add(m, {0.5f, -0.5f, 0}, Vector3::back, 1, 0);
            Add(m, {0.5f, 0.5f, 0}, Vector3::back, 1, 1);
            Add(m, {-0.5f, 0.5f, 0}, Vector3::back, 0, 1);
            Quad(m);
            return m;
        // Gives an empty mesh, since a custom shape needs the vertex data that BuildCustomMesh
        // takes.
        case PrimitiveType::Custom:
            break;
    }
    return m;
}

MeshData BuildCustomMesh(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    MeshData m;
    const int n = int(vertices.size());
    // One or two indices left over at the end are ignored, and an empty list ends the loop at
    // once.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        const Vector3 &pa = vertices[size_t(a)], &pb = vertices[size_t(b)],
                      &pc = vertices[size_t(c)];
        const Vector3 normal = Vector3::Cross(pb - pa, pc - pa).normalized();
        for (const Vector3* p : {&pa, &pb, &pc})
            Add(m, *p, normal, p->x, p->z);
        const uint32_t base = uint32_t(m.vertices.size()) - 3;
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    }
    return m;
}

}  // namespace app
