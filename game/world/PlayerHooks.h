#pragma once
// What the heroine and her controller ask of the entities they act on,
// beside what every entity answers already (CanPlayerInteract, OnHit, the
// draggable component): the blower whose wind path the cursor draws and
// which carries her, and the mines that seize her. Those entities implement
// these; the heroine and the controller reach them by dynamic_cast on the
// entity, so a level without them needs none.

#include "core/math/Vector.h"

class IBlower // a blower (type 24)
{
  public:
    virtual ~IBlower() = default;
    // The blower power takes it over: its path restarts at the blower.
    virtual void BeginSteering() = 0;
    // Grows the path towards the point; false when a step was blocked.
    virtual bool ExtendTo(const Math::SVector3& point) = 0;
    // The path still has room to grow.
    virtual bool CanExtend() const = 0;
    virtual void EndSteering() = 0;
    // Whether its wind reaches a sphere at the point.
    virtual bool IsInWind(const Math::SVector3& point, float radius) const = 0;
    // A blower that cannot be taken over right now (its path is being reset).
    virtual bool IsSteeringBlocked() const { return false; }
};

class IGrabber // an enemy that holds one of the heroine's grab slots
{
  public:
    virtual ~IGrabber() = default;
    // She shook it off (or was released): it goes off where it is.
    virtual void Explode() = 0;
};
