#pragma once
// Lightmap texture coordinates for static meshes: every triangle gets a place
// of its own in the unit square, so a baked texel belongs to one surface only.
//
// Charts: triangles connected through shared vertices whose face normals lean
// to the same one of the six axis directions form one chart, projected flat
// along that axis. Our primitives are convex, so such a chart never folds over
// itself; a chart that would (a concave mesh) is split into single triangles.
// Charts keep a gutter of padding around them and are packed in rows into the
// unit square at one common scale, so texel density is even over the model.
//
// The result splits vertices shared by two charts: outVertex[i] names the
// source vertex of new vertex i, and the triangles are re-indexed.

#include "core/math/Vector.h"

#include <cstdint>
#include <vector>

namespace ModelKit
{
struct SLightmapUnwrap
{
    std::vector<uint32_t> sourceVertex; // per output vertex
    std::vector<Math::SVector2> uvs;    // per output vertex, inside [0, 1]
    std::vector<uint32_t> indices;      // three per triangle, same triangle order as the input
    uint32_t chartCount = 0;
};

// padding: gutter around each chart in units of the unit square (half of it
// on each side of a chart's box).
SLightmapUnwrap UnwrapLightmap(const std::vector<Math::SVector3>& positions, const std::vector<uint32_t>& indices,
                               float padding = 4.0f / 128.0f);

// Charts of a set of lightmap coordinates: triangles joined through shared
// vertex indices. Used to describe a built model.
uint32_t CountLightmapCharts(uint32_t vertexCount, const std::vector<uint32_t>& indices);
// True when every coordinate lies inside the unit square and no two
// triangles cover the same area (shared edges and corners are fine).
bool LightmapCoordinatesValid(const std::vector<Math::SVector2>& uvs, const std::vector<uint32_t>& indices);
} // namespace ModelKit
