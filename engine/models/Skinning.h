#pragma once
// Skinning of vertex arrays by a table of bone matrices. Shared by the model
// instances (per-mesh skinning buffers) and the skinning benchmark.
//
// Inputs are read with unaligned loads: the arrays live in a loaded model
// body at whatever offsets its stream table gives.

#include "core/math/Matrix.h"

#include <cstdint>

namespace Engine
{
struct SSkinInput
{
    const uint8_t* positions = nullptr;   // 3 floats per vertex
    const uint8_t* normals = nullptr;     // 3 floats per vertex
    const uint8_t* boneIndices = nullptr; // 4 bytes per vertex
    const uint8_t* weights = nullptr;     // 4 floats per vertex
};

// Skins the vertices [first, first + count) with the given number of bone
// influences (1 to 4) and writes position and normal, six floats per vertex,
// at out + vertex * 24 bytes. With one influence the first bone's matrix is
// applied unweighted; with more the weighted sum of the matrices is applied.
// The caller guarantees that every bone index read is below the matrix count.
void SkinVertices(const SMatrix* matrices, const SSkinInput& input, uint32_t first, uint32_t count,
                  uint32_t influences, uint8_t* out);
} // namespace Engine
