#pragma once
// Conversions between the maths types of core and Bullet's. Inside physics/ only.

#include "core/math/Quat.h"
#include "core/math/Vector.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cmath>

namespace Physics
{
inline btVector3 ToBt(const Math::SVector3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Math::SVector3 FromBt(const btVector3& v)
{
    return Math::V3(v.x(), v.y(), v.z());
}
// A unit rotation; a zero or broken quaternion becomes the identity.
inline btQuaternion ToBt(const Math::SQuat& q)
{
    const Math::SQuat n = Math::Normalize(q);
    return btQuaternion(n.x, n.y, n.z, n.w);
}
inline Math::SQuat FromBt(const btQuaternion& q)
{
    Math::SQuat r;
    r.x = q.x();
    r.y = q.y();
    r.z = q.z();
    r.w = q.w();
    return r;
}
inline btTransform MakeTransform(const Math::SVector3& position, const Math::SQuat& rotation)
{
    return btTransform(ToBt(rotation), ToBt(position));
}
// Sizes at or below zero, and values that are not numbers, become the minimum.
inline float SaneSize(float value, float minimum)
{
    return std::isfinite(value) && value > minimum ? value : minimum;
}
inline bool IsFinite(const Math::SVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace Physics
