#pragma once
// Colours, vectors and 4x4 matrices as the whole engine uses them.
//
// Matrices are column-major as GL takes them (translation in elements 12, 13,
// 14) and multiply column vectors: A * B applies B first. The engine's eye
// space looks down +Z; GL receives Zflip * View * World, Zflip being the
// handedness matrix diag(1, 1, -1, 1).

#include <cstdint>

namespace Engine
{
// Tolerance of every "did this float value change" comparison.
constexpr float kValueEpsilon = 0.00001f;

struct SColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline SColor MakeColor(float r, float g, float b, float a)
{
    SColor c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

bool ColorsEqual(const SColor& x, const SColor& y);
SColor MultiplyColors(const SColor& x, const SColor& y);

struct SVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct SVector4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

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
bool MatricesEqual(const SMatrix& a, const SMatrix& b);
SMatrix Transpose(const SMatrix& a);
// General inverse; false (out = identity) when the matrix is singular.
bool Invert(const SMatrix& a, SMatrix& out);

// diag(1, 1, -1, 1)
const SMatrix& GetHandedness();
} // namespace Engine
