/*
 * Intersects a segment with the plane through the signed distances of its ends.
 */
#include "engine/scene/PlaneShape.h"

namespace Engine
{
bool CPlaneShape::SegmentTest(SVector3 from, SVector3 to, SVector3& hit) const
{
    float a = Dot(from - m_point, m_normal), b = Dot(to - m_point, m_normal);
    // a == b covers a parallel segment, avoiding division by zero; an end lying on the plane
    // counts as a hit.
    if ((a > 0 && b > 0) || (a < 0 && b < 0) || a == b) return false;
    float t = a / (a - b);
    hit = from + (to - from) * t;
    return true;
}
} // namespace Engine
