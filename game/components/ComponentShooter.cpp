/*
 * Spawns a shot entity each time a counter reaches the wait time, but only while the shooter is
 * enabled and idle. ReadKeys sets the projectile kind, the muzzle, the direction, the period and
 * the enabled flag; an ENABLE_SHOOTER world event turns the shooter on. Activate sets the counter
 * from the world clock so shooters with equal periods fire in the same steps. Shoot can also be
 * called directly: it optionally re-aims at the player's focus point, then spawns a cloud with a
 * straight mover, a satyr facing left or right, or a plain projectile, and counts each shot made.
 */
#include "game/components/ComponentShooter.h"

#include "core/defblock/DefBlock.h"
#include "game/components/ComponentBody.h"
#include "game/components/ComponentMovil.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityFactory.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
struct SProjectileName
{
    const char* name;
    int32_t type;
};
const SProjectileName kProjectiles[] = {
    {"FIREBALL", CComponentShooter::PROJECTILE_FIREBALL},
    {"HYDRA", CComponentShooter::PROJECTILE_HYDRA},
    {"FIREBALL_HYDRA", CComponentShooter::PROJECTILE_FIREBALL_HYDRA},
    {"HELIOS", CComponentShooter::PROJECTILE_HELIOS},
    {"HELIOS_FRAG", CComponentShooter::PROJECTILE_HELIOS_FRAG},
    {"NUBE", CComponentShooter::PROJECTILE_NUBE},
    {"SATIRO", CComponentShooter::PROJECTILE_SATIRO},
};
const char* const kStateNames[] = {"SHOOTER_NONE", "SHOOTER_PAUSED", "SHOOTER_IDLE", "SHOOTER_SHOOTING",
                                   "SHOOTER_CUSTOM"};
const char* const kCloudModel = "Models/Nube.mdl";
} // namespace

IComponent* MakeComponentShooter(CEntity* owner)
{
    return new CComponentShooter(owner);
}

// A null or unknown name gives PROJECTILE_NONE, which Shoot handles like any projectile that is
// not a cloud or satyr.
int32_t CComponentShooter::ParseProjectileType(const char* name)
{
    for (const SProjectileName& row : kProjectiles)
        if (name && std::strcmp(name, row.name) == 0) return row.type;
    return PROJECTILE_NONE;
}

const char* CComponentShooter::GetProjectileName(int32_t type)
{
    for (const SProjectileName& row : kProjectiles)
        if (row.type == type) return row.name;
    return "xx ERROR xx";
}

const char* CComponentShooter::GetStateName(int32_t state)
{
    // The range check keeps out-of-range states from indexing past the five names.
    return state >= 0 && state <= SHOOTER_CUSTOM ? kStateNames[state] : "xx ERROR xx";
}

bool CComponentShooter::Init()
{
    m_state = SHOOTER_IDLE;
    m_counter = m_waitTime; // the first shot comes at the first update
    // Listening lets ENABLE_SHOOTER turn the shooter on.
    m_owner->ListenToWorldEvents();
    m_shootFrom = m_owner->GetPosition();
    return true;
}

void CComponentShooter::SetWaitTime(float seconds)
{
    // Non-finite or too-short periods become the minimum; the counter is set to the period so the
    // next Update fires.
    m_waitTime = std::isfinite(seconds) && seconds >= kMinWaitTime ? seconds : kMinWaitTime;
    m_counter = m_waitTime;
}

void CComponentShooter::ReadKeys(const CDefBlock& node)
{
    m_projectileType = ParseProjectileType(node.GetString("PROJECTILE_TYPE", "FIREBALL"));
    m_aimPlayer = node.GetInt("AIMPLAYER", 1) != 0;
    // SHOOT_FROM is used only when present; otherwise the muzzle is the entity's position at read
    // time.
    if (node.GetChild("SHOOT_FROM").IsValid())
        m_shootFrom = ReadLevelVector(node, "SHOOT_FROM", {});
    else
        m_shootFrom = m_owner->GetPosition();
    m_shootDirection = ReadLevelVector(node, "SHOOT_DIR", Math::V3(0, 1, 0));
    m_projectileSpeed = ReadLevelFloat(node, "PROJ_SPEED", 0.0f);
    m_projectileLife = ReadLevelFloat(node, "PROJ_LIFE", -1.0f);
    // The period changes only when the key exists, so a period set in code is not reset.
    if (node.HasKey("WAIT_TIME_NEXT_SHOT")) SetWaitTime(ReadLevelFloat(node, "WAIT_TIME_NEXT_SHOT", 4.0f));
    m_enabled = node.GetInt("SHOOTER_ENABLED", 1) != 0;
}

bool CComponentShooter::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name != "ENABLE_SHOOTER") return false;
    m_enabled = true;
    return true;
}

void CComponentShooter::Activate()
{
    // Custom shooters keep their counter.
    if (m_state == SHOOTER_CUSTOM) return;
    const CWorld* world = m_owner->GetWorld();
    const double time = world ? world->GetTime() : 0.0;
    // At world time 10.5 with period 4 the counter becomes 2.5, and every shooter with period 4
    // activated then gets the same value, so they all fire 1.5 s later.
    m_counter = float(std::fmod(time, double(m_waitTime)));
}

void CComponentShooter::Update(float dt)
{
    // Only enabled, idle shooters count; all others wait.
    if (!m_enabled || m_state != SHOOTER_IDLE) return;
    m_counter += dt;
    if (m_counter < m_waitTime) return;
    m_counter = 0;
    Shoot();
}

CEntity* CComponentShooter::Shoot()
{
    // Any state other than custom goes back to idle, so a direct call also un-pauses the shooter.
    if (m_state != SHOOTER_CUSTOM) m_state = SHOOTER_IDLE;
    CWorld* world = m_owner->GetWorld();
    if (!world) return nullptr;
    // Aiming uses the player's focus point; without a player the last direction stays.
    if (m_aimPlayer)
        if (CEntity* player = world->GetPlayerCharacter())
        {
            Math::SVector3 focus;
            player->GetFocusPoint(focus, nullptr);
            // A player right on the muzzle leaves the last direction.
            const Math::SVector3 aim = UnitOrZero(focus - m_shootFrom);
            if (Math::Length(aim) > 0) m_shootDirection = aim;
        }
    CEntity* shot = nullptr;
    switch (m_projectileType)
    {
    case PROJECTILE_NUBE:
        shot = world->SpawnEntity(ENTITY_NUBE);
        if (!shot) return nullptr;
        shot->SetPosition(m_shootFrom, true);
        // AddComponent gives null when the spawn already has a mover, and that mover is then left
        // as it is.
        if (auto* movil = dynamic_cast<CComponentMovil*>(shot->AddComponent(COMPONENT_MOVIL)))
        {
            movil->SetBehaviour(CComponentMovil::BEHAVIOUR_STRAIGHT);
            movil->SetSpeed(m_projectileSpeed);
        }
        shot->SetUseForces(true);
        shot->SetDirection(m_shootDirection);
        {
            CEntity::SLocalPlacement local;
            local.scale = Math::V3(2.5f, 2.0f, 1.0f);
            shot->AddModel(kCloudModel, true, local, false);
        }
        break;
    case PROJECTILE_SATIRO:
        shot = world->SpawnEntity(ENTITY_SATIRO);
        if (!shot) return nullptr;
        shot->SetPosition(m_shootFrom, true);
        // Satyrs take only the horizontal sign of the direction: left when x is negative, right
        // otherwise, including 0.
        shot->SetDirection(Math::V3(m_shootDirection.x < 0 ? -1.0f : 1.0f, 0, 0));
        break;
    default:
        shot = world->SpawnEntity(ENTITY_PROJECTILE);
        if (!shot) return nullptr;
        shot->SetDirection(m_shootDirection);
        shot->SetPosition(m_shootFrom, true);
        // Plain projectiles inherit the shooter's stream radius.
        shot->SetStreamRadius(m_owner->GetStreamRadius());
        break;
    }
    // The count grows only when an entity was spawned.
    ++m_shots;
    return shot;
}

void CComponentShooter::DebugPrint(std::string& text)
{
    IComponent::DebugPrint(text);
    char line[320];
    std::snprintf(line, sizeof line,
                  "Parent ID: %d State: %s Proj: %s\nShootFrom: %.2f %.2f %.2f ShootDir %.2f %.2f %.2f\n",
                  m_owner->GetId(), GetStateName(m_state), GetProjectileName(m_projectileType),
                  double(m_shootFrom.x), double(m_shootFrom.y), double(m_shootFrom.z),
                  double(m_shootDirection.x), double(m_shootDirection.y), double(m_shootDirection.z));
    text += line;
    std::snprintf(line, sizeof line, "AimPlayer: %s - WaitTime: %.2f Counter: %.2f\n",
                  m_aimPlayer ? "TRUE" : "FALSE", double(m_waitTime), double(m_counter));
    text += line;
}
