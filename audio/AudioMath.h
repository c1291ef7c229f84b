#pragma once
// The little vector algebra the audio layer needs for positioning: 3-vectors,
// unit quaternions and the 40-byte transform record (position, rotation,
// scale). Audio sits below the engine, so it carries its own copies; the
// layouts match the engine's so callers can pass theirs straight through.

#include <cmath>

namespace Audio
{
struct SVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    SVector3 operator+(const SVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    SVector3 operator-(const SVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    SVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    float Dot(const SVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    SVector3 Cross(const SVector3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float Length() const { return std::sqrt(Dot(*this)); }
};

// Rotation as (x, y, z, w), expected to be of unit length.
struct SQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    SQuaternion Conjugate() const { return {-x, -y, -z, w}; }
    SVector3 Rotate(const SVector3& v) const
    {
        SVector3 axis{x, y, z};
        SVector3 t = axis.Cross(v) * 2.0f;
        return v + t * w + axis.Cross(t);
    }
};

// Scale, then rotation, then translation.
struct STransform
{
    SVector3 position;
    SQuaternion rotation;
    SVector3 scale{1.0f, 1.0f, 1.0f};

    // The point expressed in this transform's local frame. A zero scale axis
    // collapses that axis instead of producing infinities.
    SVector3 InverseTransformPoint(const SVector3& p) const
    {
        SVector3 local = rotation.Conjugate().Rotate(p - position);
        return {Divide(local.x, scale.x), Divide(local.y, scale.y), Divide(local.z, scale.z)};
    }

  private:
    static float Divide(float v, float s) { return s != 0.0f ? v / s : 0.0f; }
};
static_assert(sizeof(STransform) == 40, "the transform record is 40 bytes");
} // namespace Audio
