/*
 * Uses At(r, c) for row-and-column arithmetic and raw indices where the column-major layout is
 * read directly. Invert works in doubles on an augmented copy, so the input is never modified.
 */
#include "core/math/Matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Math
{
SMatrix SMatrix::FromRows(const float rows[16])
{
    SMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.At(r, c) = rows[r * 4 + c];
    return out;
}

// out(r, c) is row r of a dotted with column c of b, so the product applies b to a vector first.
SMatrix operator*(const SMatrix& a, const SMatrix& b)
{
    SMatrix out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.At(r, c) = a.At(r, 0) * b.At(0, c) + a.At(r, 1) * b.At(1, c) + a.At(r, 2) * b.At(2, c) +
                           a.At(r, 3) * b.At(3, c);
    return out;
}

SVector4 operator*(const SMatrix& a, const SVector4& v)
{
    SVector4 out;
    out.x = a.At(0, 0) * v.x + a.At(0, 1) * v.y + a.At(0, 2) * v.z + a.At(0, 3) * v.w;
    out.y = a.At(1, 0) * v.x + a.At(1, 1) * v.y + a.At(1, 2) * v.z + a.At(1, 3) * v.w;
    out.z = a.At(2, 0) * v.x + a.At(2, 1) * v.y + a.At(2, 2) * v.z + a.At(2, 3) * v.w;
    out.w = a.At(3, 0) * v.x + a.At(3, 1) * v.y + a.At(3, 2) * v.z + a.At(3, 3) * v.w;
    return out;
}

bool MatricesEqual(const SMatrix& a, const SMatrix& b)
{
    // Compares raw bytes: 0.0 and -0.0 count as different, and two identical NaN bit patterns
    // count as equal.
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

SMatrix Transpose(const SMatrix& a)
{
    SMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.At(r, c) = a.At(c, r);
    return out;
}

bool Invert(const SMatrix& a, SMatrix& out)
{
    // Gauss-Jordan with partial pivoting on a 4x8 augmented matrix.
    double w[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            w[r][c] = a.At(r, c);
            w[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(w[r][col]) > std::fabs(w[pivot][col])) pivot = r;
        // The threshold is absolute, not scaled to the size of the matrix's entries.
        if (std::fabs(w[pivot][col]) < 1e-12)
        {
            out = SMatrix::Identity();
            return false;
        }
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(w[pivot][c], w[col][c]);
        double scale = 1.0 / w[col][col];
        for (int c = 0; c < 8; ++c)
            w[col][c] *= scale;
        // Clears this column in every other row, above and below, so after the last column the
        // left half is the identity and the right half holds the inverse.
        for (int r = 0; r < 4; ++r)
        {
            if (r == col) continue;
            double f = w[r][col];
            if (f == 0.0) continue;
            for (int c = 0; c < 8; ++c)
                w[r][c] -= f * w[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.At(r, c) = float(w[r][c + 4]);
    return true;
}

const SMatrix& GetHandedness()
{
    static const SMatrix kHandedness = []
    {
        SMatrix m;
        // Index 10 is element (2, 2), so only Z is negated.
        m[10] = -1.0f;
        return m;
    }();
    return kHandedness;
}

SVector3 TransformPoint(const SMatrix& m, SVector3 p)
{
    // Columns 0 to 2 hold the basis and elements 12 to 14 the translation; row 3 is ignored, so no
    // divide by w happens.
    return V3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

SVector3 TransformVector(const SMatrix& m, SVector3 v)
{
    // Leaves out elements 12 to 14, so translation does not move a direction.
    return V3(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
              m[2] * v.x + m[6] * v.y + m[10] * v.z);
}
} // namespace Math
