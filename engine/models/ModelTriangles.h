#pragma once
// The triangles of a `.mdl` file as plain arrays, read without a GL context
// exactly as the game loads the file: positions, normals and lightmap
// coordinates (texture-coordinate set 1, where the lightmap stage reads) per
// mesh in the mesh's own space. Used by the tool to describe and to bake
// models. Only triangle-list parts count; indices are checked against every
// stream they reach, so a hostile file gives fewer triangles, never a read
// out of bounds.

#include "core/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine
{
struct SModelTriangles
{
    struct SMesh
    {
        int32_t bone = -1;
        uint32_t flags = 0;
        std::vector<Math::SVector3> positions;
        std::vector<Math::SVector3> normals;     // empty when the mesh has none
        std::vector<Math::SVector2> lightmapUvs; // empty when the mesh has no set 1
        std::vector<uint32_t> indices;           // three per triangle
    };
    std::vector<SMesh> meshes;
    float surfaceArea = 0;
};

// False when the game would refuse the file (out is then empty).
bool ReadModelTriangles(const uint8_t* data, size_t size, SModelTriangles& out);
} // namespace Engine
