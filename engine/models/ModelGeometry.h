#pragma once
// Box, sphere and segment helpers of models and model instances.

#include "core/math/Bounds.h"

namespace Engine
{
// The axis-aligned box around the eight corners of box transformed by m.
SAABox TransformBox(const SMatrix& m, const SAABox& box);
// Grows box to contain other / the point.
void MergeBox(SAABox& box, const SAABox& other);
void MergePoint(SAABox& box, SVector3 point);
// Centre of the box, radius half its diagonal.
SSphere SphereOfBox(const SAABox& box);
// True when the segment from a to b touches the box (its surface or inside).
bool SegmentTouchesBox(SVector3 a, SVector3 b, const SAABox& box);
// True when the segment from a to b crosses the triangle (either face);
// t receives the hit's fraction along the segment.
bool SegmentHitsTriangle(SVector3 a, SVector3 b, SVector3 v0, SVector3 v1, SVector3 v2, float& t);
// Area of the triangle.
float TriangleArea(SVector3 v0, SVector3 v1, SVector3 v2);
} // namespace Engine
