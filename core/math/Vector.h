#pragma once
// Plain 2-, 3- and 4-component float vectors and the arithmetic on them.
//
// Contract:
// - Value types with public x, y, z (w) members, zero by default; their
//   layout is what the binary formats store (no padding, no hidden members).
// - Functions are free functions found by argument-dependent lookup, so code
//   in any namespace writes Dot(a, b) without qualification.
// - Normalize of a zero vector returns it unchanged rather than NaNs.

#include <cmath>

namespace Math
{
struct SVector2
{
    float x = 0.0f, y = 0.0f;
};

struct SVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct SVector4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

inline SVector3 V3(float x, float y, float z)
{
    SVector3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

inline SVector2 operator+(SVector2 a, SVector2 b)
{
    return SVector2{a.x + b.x, a.y + b.y};
}
inline SVector2 operator-(SVector2 a, SVector2 b)
{
    return SVector2{a.x - b.x, a.y - b.y};
}
inline SVector2 operator*(SVector2 a, float s)
{
    return SVector2{a.x * s, a.y * s};
}

inline SVector3 operator+(SVector3 a, SVector3 b)
{
    return V3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline SVector3 operator-(SVector3 a, SVector3 b)
{
    return V3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline SVector3 operator*(SVector3 a, float s)
{
    return V3(a.x * s, a.y * s, a.z * s);
}
inline float Dot(SVector3 a, SVector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline SVector3 Cross(SVector3 a, SVector3 b)
{
    return V3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length(SVector3 v)
{
    return std::sqrt(Dot(v, v));
}
inline SVector3 Lerp(SVector3 a, SVector3 b, float t)
{
    return a + (b - a) * t;
}
// Zero stays zero.
inline SVector3 Normalize(SVector3 v)
{
    const float l = Length(v);
    return l > 0 ? v * (1.0f / l) : v;
}
} // namespace Math

namespace Engine
{
using Math::SVector2;
using Math::SVector3;
using Math::SVector4;
using Math::V3;
} // namespace Engine

namespace Audio
{
using Math::SVector3;
} // namespace Audio
