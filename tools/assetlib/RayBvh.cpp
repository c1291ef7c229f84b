/*
 * Builds a flat array of nodes in depth-first order. Each inner node's left child comes right
 * after it, and its right child's index is kept in first. Build sorts the triangle order during
 * the recursion, then rewrites the corners in that order so that each leaf covers one consecutive
 * range. Traverse uses a fixed stack and pushes children by the sign of the ray on the split axis.
 * Occluded returns at the first hit, while Nearest keeps shrinking tMax. Queries only read the
 * nodes and corners.
 */
#include "tools/assetlib/RayBvh.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ModelKit
{
using Math::SVector3;

namespace
{
constexpr uint32_t kLeafSize = 4;
constexpr uint32_t kMaxDepth = 64; // traversal stack; median splits stay far below it

float Axis(SVector3 v, uint32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

SVector3 Min3(SVector3 a, SVector3 b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

SVector3 Max3(SVector3 a, SVector3 b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Slab test against the ray's reciprocal direction; the entry distance in tNear.
bool HitsBox(SVector3 min, SVector3 max, SVector3 origin, SVector3 inverse, float tMax, float& tNear)
{
    // Starting t0 at 0 ignores boxes wholly behind the origin; t1 starts at the ray's current
    // limit.
    float t0 = 0.0f, t1 = tMax;
    for (uint32_t k = 0; k < 3; ++k)
    {
        const float o = Axis(origin, k), inv = Axis(inverse, k);
        float a = (Axis(min, k) - o) * inv, b = (Axis(max, k) - o) * inv;
        // A negative direction component enters at the max plane, so the two distances are
        // swapped.
        if (a > b) std::swap(a, b);
        // NaN from 0 * inf (a ray in the slab's plane) must not reject the box.
        if (a == a) t0 = std::max(t0, a);
        if (b == b) t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    tNear = t0;
    return true;
}
} // namespace

// Solves for the barycentric u, v and distance along the ray. The sign of det is never checked, so
// both faces are hit, and det near zero means the ray runs parallel to the triangle's plane.
bool RayHitsTriangle(const SRay& ray, SVector3 a, SVector3 b, SVector3 c, float& t)
{
    const SVector3 e1 = b - a, e2 = c - a;
    const SVector3 p = Math::Cross(ray.direction, e2);
    const float det = Math::Dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const SVector3 s = ray.origin - a;
    const float u = Math::Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const SVector3 q = Math::Cross(s, e1);
    const float v = Math::Dot(ray.direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float hit = Math::Dot(e2, q) * inv;
    // The strict bounds exclude a hit exactly at the origin and one at tMax itself.
    if (!(hit > 0.0f && hit < ray.tMax)) return false;
    t = hit;
    return true;
}

void CRayBvh::Build(std::vector<SVector3> corners)
{
    m_nodes.clear();
    // Trailing corners that do not complete a triangle are dropped: 7 corners become 6.
    corners.resize(corners.size() / 3 * 3);
    const uint32_t count = uint32_t(corners.size() / 3);
    std::vector<SVector3> centroids(count);
    for (uint32_t i = 0; i < count; ++i)
        centroids[i] = (corners[i * 3] + corners[i * 3 + 1] + corners[i * 3 + 2]) * (1.0f / 3.0f);
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // m_corners must be in place before BuildNode, which reads corners through the unsorted
    // triangle numbers in order.
    m_corners = std::move(corners);
    // Without triangles there are no nodes, and every query returns false.
    if (count == 0) return;
    // Each leaf holds at least one triangle, so the tree has at most 2 * count - 1 nodes.
    m_nodes.reserve(size_t(count) * 2);
    BuildNode(0, count, centroids, order);
    std::vector<SVector3> sorted;
    sorted.reserve(m_corners.size());
    // After this step, triangle i of m_corners is order[i], so leaf ranges and the triangle number
    // from Nearest refer to the reordered corners returned by GetCorners.
    for (uint32_t i : order)
        sorted.insert(sorted.end(), {m_corners[i * 3], m_corners[i * 3 + 1], m_corners[i * 3 + 2]});
    m_corners = std::move(sorted);
}

uint32_t CRayBvh::BuildNode(uint32_t first, uint32_t count, std::vector<SVector3>& centroids,
                            std::vector<uint32_t>& order)
{
    // The median split halves the count at each level, so the recursion is
    // at most about log2(count) deep whatever the input.
    const uint32_t index = uint32_t(m_nodes.size());
    // The node is added before its children, so the left subtree starts at index + 1. Later pushes
    // can move the vector, so the node is reached by index and never kept as a reference.
    m_nodes.emplace_back();
    // The box spans all corners, but the split axis comes from the spread of the centroids.
    SVector3 lo = m_corners[order[first] * 3], hi = lo, clo = centroids[order[first]], chi = clo;
    for (uint32_t i = first; i < first + count; ++i)
    {
        for (uint32_t k = 0; k < 3; ++k)
        {
            lo = Min3(lo, m_corners[order[i] * 3 + k]);
            hi = Max3(hi, m_corners[order[i] * 3 + k]);
        }
        clo = Min3(clo, centroids[order[i]]);
        chi = Max3(chi, centroids[order[i]]);
    }
    m_nodes[index].min = lo;
    m_nodes[index].max = hi;
    const SVector3 extent = chi - clo;
    // On ties, x is chosen over y, and y over z.
    const uint32_t axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    if (count <= kLeafSize)
    {
        m_nodes[index].first = first;
        m_nodes[index].count = count;
        return index;
    }
    // 9 triangles split into 4 on the left and 5 on the right.
    const uint32_t half = count / 2;
    auto begin = order.begin() + first;
    // Ties broken by triangle number: the tree does not depend on the library's partition order.
    std::nth_element(begin, begin + half, begin + count,
                     [&](uint32_t a, uint32_t b)
                     {
                         const float ca = Axis(centroids[a], axis), cb = Axis(centroids[b], axis);
                         return ca < cb || (ca == cb && a < b);
                     });
    BuildNode(first, half, centroids, order);
    const uint32_t right = BuildNode(first + half, count - half, centroids, order);
    m_nodes[index].axis = axis;
    // For an inner node, first holds the right child; count 0 marks it as inner.
    m_nodes[index].first = right;
    m_nodes[index].count = 0;
    return index;
}

template <bool AnyHit>
bool CRayBvh::Traverse(const SRay& ray, float& t, uint32_t& triangle) const
{
    if (m_nodes.empty()) return false;
    // A zero direction component gives an infinite reciprocal; HitsBox ignores the NaN this can
    // produce.
    const SVector3 inverse = {1.0f / ray.direction.x, 1.0f / ray.direction.y, 1.0f / ray.direction.z};
    SRay r = ray;
    bool hit = false;
    uint32_t stack[kMaxDepth * 2];
    uint32_t top = 0;
    stack[top++] = 0;
    while (top > 0)
    {
        const SNode& node = m_nodes[stack[--top]];
        float tNear;
        // The shrinking r.tMax prunes boxes that lie beyond the nearest hit found so far.
        if (!HitsBox(node.min, node.max, r.origin, inverse, r.tMax, tNear)) continue;
        if (node.count > 0)
        {
            for (uint32_t i = node.first; i < node.first + node.count; ++i)
            {
                float th;
                if (!RayHitsTriangle(r, m_corners[i * 3], m_corners[i * 3 + 1], m_corners[i * 3 + 2], th)) continue;
                // Returns without writing t or triangle.
                if (AnyHit) return true;
                hit = true;
                // RayHitsTriangle accepts only hits below tMax, so every later hit must be nearer.
                r.tMax = th;
                t = th;
                triangle = i;
            }
            continue;
        }
        // Nearer child on top of the stack.
        const uint32_t left = uint32_t(&node - m_nodes.data()) + 1, right = node.first;
        // The left child holds the smaller centroids on the axis, so a ray moving in the +
        // direction reaches it first; it is pushed last so that it is popped first.
        const bool leftFirst = Axis(ray.direction, node.axis) >= 0.0f;
        if (top + 2 > kMaxDepth * 2) return hit; // cannot happen with median splits
        stack[top++] = leftFirst ? right : left;
        stack[top++] = leftFirst ? left : right;
    }
    return hit;
}

bool CRayBvh::Occluded(const SRay& ray) const
{
    float t;
    uint32_t triangle;
    return Traverse<true>(ray, t, triangle);
}

bool CRayBvh::Nearest(const SRay& ray, float& t, uint32_t& triangle) const
{
    return Traverse<false>(ray, t, triangle);
}

bool BruteForceOccluded(const std::vector<SVector3>& corners, const SRay& ray)
{
    float t;
    // The loop stops before an incomplete trailing triangle.
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
        if (RayHitsTriangle(ray, corners[i], corners[i + 1], corners[i + 2], t)) return true;
    return false;
}
} // namespace ModelKit
