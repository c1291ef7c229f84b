/*
 * Implements the wind area. Update advances its particle effects, runs the gust cycle that sets
 * m_force, then pushes the player character along m_direction while it is inside the area and off
 * the floor. UpdateGust steps through calm, rising, blowing and falling phases on a timer whose
 * lengths come from Uniform, so Init must seed m_random before the first Update. Effects live in
 * m_effects: either one gust effect while blowing without sand, or bursts of sand systems with
 * their own lives. Each is released when dropped and in the destructor.
 */
#include "game/components/ComponentAire.h"

#include "core/defblock/DefBlock.h"
#include "game/entities/Entity.h"
#include "game/world/LevelValues.h"
#include "game/world/ParticleStarts.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kGustEffect = "ParticleSystems/Aire01.ps";
const char* const kSandEffect = "ParticleSystems/AireHoriz.ps";
} // namespace

IComponent* MakeComponentAire(CEntity* owner)
{
    return new CComponentAire(owner);
}

CComponentAire::~CComponentAire()
{
    for (SEffect& effect : m_effects)
        ReleaseParticleSystem(effect.instance);
}

float CComponentAire::Uniform(float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(m_random);
}

bool CComponentAire::Init()
{
    // The seed depends only on the entity id, so the same id always replays the same durations. Id
    // 0 seeds with 1.
    m_random.seed(uint32_t(m_owner->GetId()) * 2654435761u + 1u);
    // The first calm phase lasts between 1 and 2 seconds.
    m_gustDuration = Uniform(1.0f, 2.0f);
    m_nextSpawn = 0;
    return true;
}

void CComponentAire::ReadKeys(const CDefBlock& node)
{
    // Only "BOX" selects a box; any other AIRETYPE, or none, gives a radial area.
    m_areaType = std::strcmp(node.GetString("AIRETYPE", "RADIAL"), "BOX") == 0 ? AIRE_BOX : AIRE_RADIAL;
    m_maxForce = ReadLevelFloat(node, "FORCE", 0.0f);
    m_radiusKey = ReadLevelFloat(node, "RADIUS", 1.0f);
    m_alwaysActive = node.GetInt("AIRE_ALWAYS_ACTIVE", 0) != 0;
    m_sand = node.GetInt("EFECTO_ARENAS", 0) != 0;
    if (m_areaType == AIRE_BOX)
    {
        // SCALE is the full box size, so it is halved: SCALE 4, 2, 2 gives half extents 2, 1, 1.
        m_boxHalf = ReadLevelVector(node, "SCALE", {}) * 0.5f;
        m_boxRotation = ReadLevelRotation(node, "ROT");
    }
}

bool CComponentAire::IsInWind(const CEntity& entity) const
{
    const Math::SVector3 d = entity.GetPosition() - m_owner->GetPosition();
    if (m_areaType == AIRE_RADIAL) return Math::Length(d) <= m_owner->GetRadius();
    // Rotating the offset by the conjugate brings it into the box's own axes, so the test becomes
    // an axis-aligned extent check.
    const Math::SVector3 local = Math::Rotate(Math::Conjugate(m_boxRotation), d);
    return std::fabs(local.x) <= m_boxHalf.x && std::fabs(local.y) <= m_boxHalf.y &&
           std::fabs(local.z) <= m_boxHalf.z;
}

void CComponentAire::UpdateEffects(float dt)
{
    for (SEffect& effect : m_effects)
        AdvanceParticleSystem(effect.instance, dt);
    // Only sand effects have lives. The single gust effect is advanced but is never timed out
    // here.
    if (!m_sand) return;
    for (SEffect& effect : m_effects)
        effect.life -= dt;
    // At most one expired effect is released per update; any others go on later frames.
    for (size_t i = 0; i < m_effects.size(); ++i)
        if (m_effects[i].life <= 0)
        {
            ReleaseParticleSystem(m_effects[i].instance);
            m_effects.erase(m_effects.begin() + ptrdiff_t(i));
            break;
        }
}

void CComponentAire::StopEffects()
{
    for (SEffect& effect : m_effects)
        ReleaseParticleSystem(effect.instance);
    m_effects.clear();
}

void CComponentAire::UpdateGust(float dt)
{
    m_gustTimer += dt;
    // t is the fraction of the phase elapsed. A zero duration counts as finished.
    const float t = m_gustDuration > 0 ? m_gustTimer / m_gustDuration : 1.0f;
    switch (m_gust)
    {
    case GUST_CALM:
        m_force = 0;
        if (m_gustTimer >= m_gustDuration)
        {
            m_gust = GUST_RISING;
            m_gustTimer = 0;
            m_gustDuration = 1.0f;
        }
        break;
    case GUST_RISING:
        // With FORCE 10 and t = 0.25, the rising force is 2.5.
        m_force = std::fmin(t, 1.0f) * m_maxForce;
        if (m_gustTimer >= m_gustDuration)
        {
            m_force = m_maxForce;
            m_gust = GUST_BLOWING;
            m_gustTimer = 0;
            m_gustDuration = Uniform(5.0f, 9.0f);
        }
        break;
    case GUST_BLOWING:
        m_force = m_maxForce;
        // Only one gust effect at a time. If StartParticleSystem gives null, it is tried again on
        // the next update.
        if (m_effects.empty() && !m_sand)
            if (CGameParticleInstance* instance = StartParticleSystem(kGustEffect, m_owner->GetPosition()))
                m_effects.push_back({instance, 0});
        // An always-active area never leaves the blowing phase.
        if (!m_alwaysActive && m_gustTimer >= m_gustDuration)
        {
            m_gust = GUST_FALLING;
            m_gustTimer = 0;
            m_gustDuration = 1.0f;
        }
        break;
    default:
        // Falling mirrors rising: with FORCE 10 and t = 0.25 the force is 7.5.
        m_force = m_maxForce * std::fmax(0.0f, 1.0f - t);
        if (m_gustTimer >= m_gustDuration)
        {
            m_force = 0;
            m_gust = GUST_CALM;
            m_gustTimer = 0;
            // Sand systems are left to run out their own lives.
            m_gustDuration = Uniform(6.0f, 15.0f);
        }
        break;
    }
}

void CComponentAire::Update(float dt)
{
    UpdateEffects(dt);
    // Forcing the blowing phase before UpdateGust keeps always-active wind at full force from the
    // first frame.
    if (m_alwaysActive) m_gust = GUST_BLOWING;
    UpdateGust(dt);
    CEntity* player = m_owner->GetWorld() ? m_owner->GetWorld()->GetPlayerCharacter() : nullptr;
    if (!player || player == m_owner) return;
    if (m_areaType == AIRE_RADIAL)
    {
        const Math::SVector3 d = player->GetPosition() - m_owner->GetPosition();
        const float length = Math::Length(d);
        // The direction points from the centre towards the player, so radial wind pushes outward.
        // At the centre itself it is zero.
        m_direction = length > 1e-6f ? d * (1.0f / length) : Math::SVector3();
    }
    else
        m_direction = Math::Rotate(m_boxRotation, Math::V3(1, 0, 0));
    const bool inWind = IsInWind(*player);
    // The impulse is added once per update and is not scaled by dt.
    if (inWind && !player->IsOnFloor()) player->AddImpulse(m_direction * m_force);
    // Sand bursts appear only while the player is inside the area and the wind is not calm.
    if (!m_sand || !inWind || m_gust == GUST_CALM) return;
    m_spawnTimer += dt;
    if (m_spawnTimer < m_nextSpawn) return;
    const Math::SVector3 at = player->GetPosition();
    for (int i = 0; i < 4; ++i)
    {
        // Four systems scattered around the player, with a wider spread in x (-15 to 25) than in y
        // (-15 to 15), each living 3 to 5 seconds.
        const Math::SVector3 offset = Math::V3(Uniform(-15, 25), Uniform(-15, 15), Uniform(-1, 1));
        const float life = Uniform(3, 5);
        if (CGameParticleInstance* instance = StartParticleSystem(kSandEffect, at + offset))
            m_effects.push_back({instance, life});
    }
    m_spawnTimer = 0;
    // The next burst waits between 0.1 and 1 second.
    m_nextSpawn = Uniform(0.1f, 1.0f);
}

void CComponentAire::DebugPrint(std::string& text)
{
    IComponent::DebugPrint(text);
    char line[160];
    std::snprintf(line, sizeof line, "Parent ID: %d AireDir %.2f %.2f %.2f Force: %.2f\n", m_owner->GetId(),
                  double(m_direction.x), double(m_direction.y), double(m_direction.z), double(m_force));
    text += line;
}
