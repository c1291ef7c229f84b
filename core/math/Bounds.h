#pragma once
// Axis-aligned boxes, spheres, planes and the view frustum built from a
// clip matrix.
//
// Contract:
// - A plane keeps the points p with Dot(normal, p) + d >= 0 on its inside;
//   FromMatrix normalises each plane so d is a true distance.
// - SFrustum::TestBox is conservative: false only when the whole box lies
//   strictly outside one plane; a box touching a plane counts as inside.
// - kInfiniteExtent stands for bounds that reach everywhere.

#include "core/math/Matrix.h"
#include "core/math/Vector.h"

namespace Math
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
    bool TestBox(const SAABox& box) const;
};

// Directional and specular lights reach everywhere.
constexpr float kInfiniteExtent = 1e18f;
} // namespace Math

namespace Engine
{
using Math::kInfiniteExtent;
using Math::SAABox;
using Math::SFrustum;
using Math::SPlane;
using Math::SSphere;
} // namespace Engine
