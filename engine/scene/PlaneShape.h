#pragma once
// Shapes the camera's picking ray can hit.

#include "core/math/Vector.h"

namespace Engine
{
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
