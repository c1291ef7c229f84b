#pragma once
// Simple solids for the models the tool builds: box, sphere, cylinder,
// capsule and plane, each placed by a position, a rotation and a size, with
// a subdivision level for smoothness.
//
// Contract:
// - Every shape comes out as an indexed triangle list with one normal (unit
//   length, pointing out of the solid) and one texture coordinate per vertex.
// - Winding follows the engine: its eye space looks down +Z, so a face that
//   is drawn (counter-clockwise on screen) has (b - a) x (c - a) pointing
//   *into* the solid. GetOutwardSign() makes that explicit for tests.
// - Box, sphere, cylinder and capsule are closed: once coincident vertices are
//   merged, every edge belongs to exactly two triangles, walked once in each
//   direction. The plane is one-sided and faces +Y of its own frame.
// - Sizes are full extents along the shape's own axes; cylinder and capsule
//   run along their own Y axis. A capsule's caps are as tall as the smaller of
//   its two radii (never more than half its height).
// - Texture coordinates: v grows upward (row 0 of a texture is its bottom);
//   each box face and the plane span 0..1; sphere, cylinder and capsule wrap u
//   once around their axis, the caps of a cylinder are projected from above.
// - Subdivisions (1 .. kMaxSubdivisions): box faces and the plane get N x N
//   quads; round shapes get 8N segments around, spheres 4N rings, capsule caps
//   2N rings each and cylinder and capsule bodies N bands.

#include "core/math/Quat.h"
#include "core/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ModelKit
{
using Math::SQuat;
using Math::SVector2;
using Math::SVector3;
using Math::V3;

// Rotation by angles in degrees about X, then Y, then Z.
SQuat QuatFromEulerDegrees(SVector3 degrees);

// Rigid placement: rotate, then translate (scale stays 1 for bones we build).
struct SPose
{
    SVector3 position;
    SQuat rotation;
};
SPose ComposePose(const SPose& parent, const SPose& local);
SPose InversePose(const SPose& pose);
SVector3 TransformPoint(const SPose& pose, SVector3 p);

enum EPrimitiveShape : int
{
    PRIMITIVE_BOX,
    PRIMITIVE_SPHERE,
    PRIMITIVE_CYLINDER,
    PRIMITIVE_CAPSULE,
    PRIMITIVE_PLANE
};
constexpr uint32_t kMaxSubdivisions = 16;

// "box", "sphere", "cylinder", "capsule", "plane"; false for anything else.
bool ParsePrimitiveShape(const std::string& name, EPrimitiveShape* out);
const char* GetPrimitiveShapeName(EPrimitiveShape shape);

struct SPrimitiveDesc
{
    EPrimitiveShape shape = PRIMITIVE_BOX;
    SVector3 position;
    SQuat rotation;
    SVector3 size = {1.0f, 1.0f, 1.0f};
    uint32_t subdivisions = 2;
};

struct SPrimitiveMesh
{
    std::vector<SVector3> positions;
    std::vector<SVector3> normals;
    std::vector<SVector2> uvs;
    std::vector<uint32_t> indices; // three per triangle
};

// The shape, placed. Sizes must be positive and subdivisions 1 ..
// kMaxSubdivisions (the recipe reader checks both; out-of-range values are
// clamped here so that a direct caller still gets a sane mesh).
SPrimitiveMesh BuildPrimitive(const SPrimitiveDesc& desc);

// Vertex and triangle counts BuildPrimitive produces, for budgets and tests.
void GetPrimitiveCounts(EPrimitiveShape shape, uint32_t subdivisions, uint32_t* vertices,
                        uint32_t* triangles);

// +1 or -1: the sign of Dot(Cross(b - a, c - a), outward normal) of every
// triangle this file makes (see the winding note above).
constexpr float GetOutwardSign()
{
    return -1.0f;
}

// Appends src to dst, offsetting its indices.
void AppendPrimitiveMesh(SPrimitiveMesh& dst, const SPrimitiveMesh& src);
} // namespace ModelKit
