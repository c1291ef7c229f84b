/*
 * Stateless box, sphere and segment math on SAABox and SVector3. Boxes are grown by merging
 * corners or other boxes, and spheres are derived from boxes. Segments run from a (t = 0) to b (t
 * = 1): the box test clips that range axis by axis, and the triangle test reports the hit's t
 * along the same range.
 */
#include "engine/models/ModelGeometry.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
SAABox TransformBox(const SMatrix& m, const SAABox& box)
{
    SAABox out;
    // Each bit of i picks min or max on one axis (bit 0 x, bit 1 y, bit 2 z), so i = 5 is (max.x,
    // min.y, max.z) and all eight corners are visited.
    for (int i = 0; i < 8; ++i)
    {
        SVector3 corner =
            V3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
        SVector3 p = TransformPoint(m, corner);
        // The first transformed corner seeds the box, so whatever a default SAABox holds never
        // enters the result.
        if (i == 0)
            out.min = out.max = p;
        else
            MergePoint(out, p);
    }
    return out;
}

void MergeBox(SAABox& box, const SAABox& other)
{
    box.min = V3(std::min(box.min.x, other.min.x), std::min(box.min.y, other.min.y),
                 std::min(box.min.z, other.min.z));
    box.max = V3(std::max(box.max.x, other.max.x), std::max(box.max.y, other.max.y),
                 std::max(box.max.z, other.max.z));
}

void MergePoint(SAABox& box, SVector3 p)
{
    box.min = V3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
    box.max = V3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
}

SSphere SphereOfBox(const SAABox& box)
{
    SSphere s;
    s.center = (box.min + box.max) * 0.5f;
    // The sphere reaches every corner: a 2x2x2 box gives a radius of about 1.73.
    s.radius = Length(box.max - box.min) * 0.5f;
    return s;
}

bool SegmentTouchesBox(SVector3 a, SVector3 b, const SAABox& box)
{
    const float start[3] = {a.x, a.y, a.z}, end[3] = {b.x, b.y, b.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    // [t0, t1] is the part of the segment still inside every slab handled so far; it starts as the
    // whole segment.
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = end[i] - start[i];
        // A segment parallel to this axis can only touch the box if its constant coordinate lies
        // inside the slab.
        if (std::fabs(d) < 1e-12f)
        {
            if (start[i] < lo[i] || start[i] > hi[i]) return false;
            continue;
        }
        // Example: x going from 0 to 10 against a slab of [2, 4] gives ta = 0.2 and tb = 0.4.
        float ta = (lo[i] - start[i]) / d, tb = (hi[i] - start[i]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool SegmentHitsTriangle(SVector3 a, SVector3 b, SVector3 v0, SVector3 v1, SVector3 v2, float& t)
{
    SVector3 dir = b - a;
    SVector3 e1 = v1 - v0, e2 = v2 - v0;
    SVector3 p = Cross(dir, e2);
    float det = Dot(e1, p);
    // A zero determinant means the segment is parallel to the triangle's plane or the triangle has
    // no area.
    if (std::fabs(det) < 1e-12f) return false; // parallel or degenerate
    float inv = 1.0f / det;
    SVector3 s = a - v0;
    float u = Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    SVector3 q = Cross(s, e1);
    float v = Dot(dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    float hit = Dot(e2, q) * inv;
    // Only hits between a and b count, so intersections beyond either end of the segment are
    // rejected.
    if (hit < 0.0f || hit > 1.0f) return false;
    t = hit;
    return true;
}

float TriangleArea(SVector3 v0, SVector3 v1, SVector3 v2)
{
    return Length(Cross(v1 - v0, v2 - v0)) * 0.5f;
}
} // namespace Engine
