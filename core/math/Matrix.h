#pragma once
// 4x4 float matrices.
//
// Contract:
// - Column-major as GL takes them: element (row r, column c) is m[c * 4 + r]
//   and the translation sits in elements 12, 13 and 14.
// - Matrices multiply column vectors: A * B applies B first.
// - Eye space looks down +Z; GetHandedness() is diag(1, 1, -1, 1), the flip
//   put between the view and GL's clip space.
// - Invert never divides by a vanishing pivot: a singular matrix gives false
//   and the identity.

#include "core/math/Vector.h"

namespace Math
{
struct SMatrix
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    // Element at row r, column c.
    float& At(int r, int c) { return m[c * 4 + r]; }
    float At(int r, int c) const { return m[c * 4 + r]; }

    static SMatrix Identity() { return SMatrix(); }
    // From rows written as they read on paper.
    static SMatrix FromRows(const float rows[16]);
};

SMatrix operator*(const SMatrix& a, const SMatrix& b);
SVector4 operator*(const SMatrix& a, const SVector4& v);
// Bit-for-bit equality: callers use it to skip redundant uploads.
bool MatricesEqual(const SMatrix& a, const SMatrix& b);
SMatrix Transpose(const SMatrix& a);
// General inverse; false (out = identity) when the matrix is singular.
bool Invert(const SMatrix& a, SMatrix& out);

// diag(1, 1, -1, 1)
const SMatrix& GetHandedness();

// p as a point (w = 1) and v as a direction (w = 0) through the affine part.
SVector3 TransformPoint(const SMatrix& m, SVector3 p);
SVector3 TransformVector(const SMatrix& m, SVector3 v);
} // namespace Math

namespace Engine
{
using Math::GetHandedness;
using Math::SMatrix;
} // namespace Engine
