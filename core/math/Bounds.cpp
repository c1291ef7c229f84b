#include "core/math/Bounds.h"

namespace Math
{
SFrustum SFrustum::FromMatrix(const SMatrix& m)
{
    SFrustum f;
    // Row r of m is (At(r, 0) .. At(r, 3)); each plane is row 3 +/- row i.
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    for (int i = 0; i < 6; ++i)
    {
        float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        int r = rows[i];
        SVector3 n = V3(m.At(3, 0) + sign * m.At(r, 0), m.At(3, 1) + sign * m.At(r, 1),
                        m.At(3, 2) + sign * m.At(r, 2));
        float d = m.At(3, 3) + sign * m.At(r, 3);
        float l = Length(n);
        if (l > 0) n = n * (1 / l), d /= l;
        f.planes[i].normal = n;
        f.planes[i].d = d;
    }
    return f;
}

bool SFrustum::TestBox(const SAABox& box) const
{
    for (const SPlane& p : planes)
    {
        // The box corner furthest along the normal.
        SVector3 c = V3(p.normal.x >= 0 ? box.max.x : box.min.x, p.normal.y >= 0 ? box.max.y : box.min.y,
                        p.normal.z >= 0 ? box.max.z : box.min.z);
        if (Dot(p.normal, c) + p.d < 0) return false;
    }
    return true;
}
} // namespace Math
