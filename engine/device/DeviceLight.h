#pragma once
// What the device needs of a light to load it into a GL light slot. Scene
// lights implement it; the device holds one bound reference per slot from
// AddLight until the slot is cleared.

#include "core/math/Vector.h"
#include "engine/device/Color.h"

namespace Engine
{
enum EDeviceLightKind
{
    DEVICE_LIGHT_DIRECTIONAL = 0,
    DEVICE_LIGHT_POINT = 1,
    DEVICE_LIGHT_SPECULAR = 2
};

struct SDeviceLightParams
{
    EDeviceLightKind kind = DEVICE_LIGHT_DIRECTIONAL;
    SColor color; // alpha ignored
    float intensity = 1.0f;
    bool useSpecular = false; // directional lights only
    SVector3 direction;       // the light's +Z axis in world space (directional, specular)
    SVector3 position;        // world position (point)
    float radius = 1.0f;      // point
};

class IDeviceLight
{
  public:
    virtual ~IDeviceLight() = default;
    virtual void AddBoundReference() = 0;
    virtual void ReleaseBoundReference() = 0;
    virtual void GetDeviceParams(SDeviceLightParams& out) const = 0;
};
} // namespace Engine
