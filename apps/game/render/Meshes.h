#pragma once
// Triangle meshes for the primitives and for custom meshes from data: position, normal and
// texture coordinates per vertex, in the renderer's local space (see engine/render/Renderer.h
// for the unit sizes).
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace app {

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

MeshData BuildPrimitive(engine::PrimitiveType type);
// Flat-shaded: every triangle gets its own vertices and face normal; texture coordinates are
// the x/z position. Triangles with an index outside the vertex list are skipped.
MeshData BuildCustomMesh(const std::vector<engine::Vector3>& vertices,
                         const std::vector<int>& triangles);

}  // namespace app
