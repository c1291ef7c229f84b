// Connect the particle manager here: these functions are the game's only
// calls into it.

#include "game/world/ParticleStarts.h"

CGameParticleInstance* StartParticleSystem(const char* path, Math::SVector3 position)
{
    (void)path;
    (void)position;
    return nullptr;
}

void StartParticleEffect(const char* path, Math::SVector3 position)
{
    (void)path;
    (void)position;
}

void PlaceParticleSystem(CGameParticleInstance* instance, Math::SVector3 position, const Math::SQuat& rotation,
                         Math::SVector3 scale)
{
    (void)instance;
    (void)position;
    (void)rotation;
    (void)scale;
}

void AdvanceParticleSystem(CGameParticleInstance* instance, float dt)
{
    (void)instance;
    (void)dt;
}

void ReleaseParticleSystem(CGameParticleInstance* instance)
{
    (void)instance;
}
