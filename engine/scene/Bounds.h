#pragma once
// World-space bounds of scene nodes and the camera frustum that culls them.

#include "engine/device/Math.h"
#include "engine/scene/Transform.h"

namespace Engine
{
struct SAABox
{
    SVector3 min, max;
};

struct SSphere
{
    SVector3 center;
    float radius = 0;
};

// Points p with dot(normal, p) + d >= 0 are inside.
struct SPlane
{
    SVector3 normal;
    float d = 0;
};

struct SFrustum
{
    SPlane planes[6];

    // From clip = m * (p, 1) with GL's -w <= x, y, z <= w.
    static SFrustum FromMatrix(const SMatrix& m);
    // False when the box lies wholly outside one of the planes.
    bool TestBox(const SAABox& box) const;
};

// Directional and specular lights reach everywhere.
constexpr float kInfiniteExtent = 1e18f;

// A shape the picking ray can hit.
class IShape
{
  public:
    virtual ~IShape() = default;
    virtual bool SegmentTest(SVector3 from, SVector3 to, SVector3& hit) const = 0;
};

// The plane through point with the given normal (game picking uses the
// plane the world plays in).
class CPlaneShape : public IShape
{
  public:
    CPlaneShape(SVector3 point, SVector3 normal) : m_point(point), m_normal(Normalize(normal)) {}
    bool SegmentTest(SVector3 from, SVector3 to, SVector3& hit) const override;

  private:
    SVector3 m_point, m_normal;
};
} // namespace Engine
