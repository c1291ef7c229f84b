#pragma once
// A bounding-volume hierarchy over triangles for the lightmap baker's
// shadow and occlusion rays. Built once, then read by any number of threads
// at the same time (queries change nothing).
//
// Nodes split at the median centroid of their widest axis until four or
// fewer triangles remain; traversal visits the nearer child first and stops
// at the first hit when only visibility is asked. Triangles are two-sided:
// a shadow is cast whichever way a face looks.

#include "core/math/Vector.h"

#include <cstdint>
#include <vector>

namespace ModelKit
{
struct SRay
{
    Math::SVector3 origin, direction; // direction need not be unit length; t is in its units
    float tMax = 1e30f;
};

// Both faces; t receives the hit's distance along the ray in (0, tMax).
bool RayHitsTriangle(const SRay& ray, Math::SVector3 a, Math::SVector3 b, Math::SVector3 c, float& t);

class CRayBvh
{
  public:
    // corners: three per triangle.
    void Build(std::vector<Math::SVector3> corners);

    // True when anything lies on the ray between its origin and tMax.
    bool Occluded(const SRay& ray) const;
    // The nearest hit, or false.
    bool Nearest(const SRay& ray, float& t, uint32_t& triangle) const;

    uint32_t GetTriangleCount() const { return uint32_t(m_corners.size() / 3); }
    const std::vector<Math::SVector3>& GetCorners() const { return m_corners; }

  private:
    struct SNode
    {
        Math::SVector3 min, max;
        uint32_t first = 0; // leaf: first triangle; inner: the right child (the left one follows the node)
        uint32_t count = 0; // triangles of a leaf, 0 for an inner node
        uint32_t axis = 0;
    };
    uint32_t BuildNode(uint32_t first, uint32_t count, std::vector<Math::SVector3>& centroids,
                       std::vector<uint32_t>& order);
    template <bool AnyHit>
    bool Traverse(const SRay& ray, float& t, uint32_t& triangle) const;

    std::vector<SNode> m_nodes;
    std::vector<Math::SVector3> m_corners; // reordered so that each leaf's triangles are consecutive
};

// The baseline a hierarchy is measured against: every triangle, one by one.
bool BruteForceOccluded(const std::vector<Math::SVector3>& corners, const SRay& ray);
} // namespace ModelKit
