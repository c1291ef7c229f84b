#pragma once
// The one place where the game starts particle systems. Entities and
// components call these; they reach the particle manager once it runs in
// the engine. Until then a start creates nothing and answers null, which
// callers treat as a system that could not be created (not added).

#include "core/math/Quat.h"
#include "core/math/Vector.h"

class CGameParticleInstance;

// A kept instance at a point (null when none could be created).
CGameParticleInstance* StartParticleSystem(const char* path, Math::SVector3 position);
// A fire-and-forget effect.
void StartParticleEffect(const char* path, Math::SVector3 position);
// Moves a kept instance; advances it; releases it.
void PlaceParticleSystem(CGameParticleInstance* instance, Math::SVector3 position, const Math::SQuat& rotation,
                         Math::SVector3 scale);
void AdvanceParticleSystem(CGameParticleInstance* instance, float dt);
void ReleaseParticleSystem(CGameParticleInstance* instance);
// Switches a kept instance's emission on (from the start when asked) or off;
// particles already out live on.
void SetParticleSystemActive(CGameParticleInstance* instance, bool active, bool restart);
bool IsParticleSystemActive(const CGameParticleInstance* instance);
