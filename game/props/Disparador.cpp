/*
 * Runs the fixed shooter prop as a small timed state machine on top of a shooter component. Create
 * and ReadKeys set the component to custom, non-aiming fireball shots. Update advances a clock
 * through initial wait, charging and fired, starts a warning particle system shortly before each
 * shot and calls Fire, which aims, shoots and plays the sound. World events INT_ON, INT_OFF and
 * CORVANE_RESTART start, stop or reset the cycle. Release or the destructor frees the particle
 * system and the sound.
 */
#include "game/props/Disparador.h"

#include "core/defblock/DefBlock.h"
#include "game/components/ComponentShooter.h"
#include "game/entities/EntityFactory.h"
#include "game/world/LevelValues.h"
#include "game/world/ParticleStarts.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>

CDisparador::CDisparador() = default;

CDisparador::~CDisparador()
{
    ReleaseParticleSystem(m_warning);
    // Nulling the pointer keeps Update from placing or advancing a system already handed back.
    m_warning = nullptr;
    m_sound.Release();
}

int32_t CDisparador::GetType() const
{
    return ENTITY_DISPARADOR;
}

bool CDisparador::Init(CWorld* world)
{
    CEntity::Init(world);
    ListenToWorldEvents();
    m_sound.Load("Sounds/Disparador.snd");
    return true;
}

void CDisparador::Release()
{
    ReleaseParticleSystem(m_warning);
    m_warning = nullptr;
    m_sound.Release();
    CEntity::Release();
}

void CDisparador::Create()
{
    auto* shooter = dynamic_cast<CComponentShooter*>(AddComponent(COMPONENT_SHOOTER));
    if (!shooter) return;
    shooter->SetState(CComponentShooter::SHOOTER_CUSTOM);
    shooter->SetAimPlayer(false);
    shooter->SetProjectileType(CComponentShooter::PROJECTILE_FIREBALL);
    UpdateAim();
}

CComponentShooter* CDisparador::Shooter() const
{
    return dynamic_cast<CComponentShooter*>(GetComponent(COMPONENT_SHOOTER));
}

void CDisparador::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    // Only the exact string ONPRESS gives an on-press shooter; any other value, or a missing key,
    // gives a continuous one.
    m_kind = std::strcmp(node.GetString("DISPARADOR_TYPE", "CONTINUO"), "ONPRESS") == 0 ? KIND_ONPRESS : KIND_CONTINUO;
    // Negative waits and charge times are clamped to 0, while SHOOT_LIFE is taken as read.
    m_initWait = std::fmax(0.0f, ReadLevelFloat(node, "INIT_WAIT", 0.0f));
    m_startOn = node.GetBool("START_ON", true);
    m_shootTime = std::fmax(0.0f, ReadLevelFloat(node, "SHOOT_TIME", 2.0f));
    m_shootLife = ReadLevelFloat(node, "SHOOT_LIFE", 8.0f);
    // The level's own shooter block may not turn it into a free-running one.
    if (CComponentShooter* shooter = Shooter())
    {
        shooter->SetState(CComponentShooter::SHOOTER_CUSTOM);
        shooter->SetAimPlayer(false);
        shooter->SetProjectileType(CComponentShooter::PROJECTILE_FIREBALL);
        shooter->SetProjectileLife(m_shootLife);
    }
    UpdateAim();
    StartState();
}

void CDisparador::StartState()
{
    m_clock = 0;
    m_warned = false;
    // An on-press shooter always starts off and waits for INT_ON, as does a continuous one with
    // START_ON false.
    if (m_kind == KIND_ONPRESS || !m_startOn)
        SetShooterState(STATE_OFF);
    else
        SetShooterState(m_initWait > 0 ? STATE_INITIAL_WAIT : STATE_CHARGING);
}

void CDisparador::SetShooterState(int32_t state)
{
    m_shooterState = state;
    m_clock = 0;
    // The warning flag is cleared only on entering charging, so each charge shows at most one
    // warning.
    if (state == STATE_CHARGING) m_warned = false;
}

void CDisparador::UpdateAim()
{
    SVector3 axis = Math::Rotate(m_rotation, Math::V3(0, 1, 0));
    // Dropping z lays the rotated local Y axis into the x-y play plane, with straight up given to
    // SafeDirection as the fallback when nothing of it is left.
    axis.z = 0;
    m_shootDirection = SafeDirection(axis, Math::V3(0, 1, 0));
    if (CComponentShooter* shooter = Shooter())
    {
        shooter->SetShootDirection(m_shootDirection);
        shooter->SetShootFrom(GetShootFrom());
    }
}

void CDisparador::Fire()
{
    UpdateAim();
    if (CComponentShooter* shooter = Shooter())
    {
        shooter->SetProjectileLife(m_shootLife);
        shooter->Shoot();
    }
    m_sound.PlayAt(m_position, kSoundRange);
    SetShooterState(STATE_FIRED);
}

void CDisparador::Update(float dt)
{
    UpdateAim();
    switch (m_shooterState)
    {
    case STATE_CHARGING:
        m_clock += dt;
        // Example: SHOOT_TIME 2 starts the glow once the clock reaches 1.05 and fires at 2; a
        // SHOOT_TIME under 0.95 makes the threshold negative, so the glow starts on the first
        // charging step.
        if (!m_warned && m_clock >= m_shootTime - kWarningLead)
        {
            m_warned = true;
            ReleaseParticleSystem(m_warning);
            m_warning = StartParticleSystem("ParticleSystems/Disparador.ps", GetShootFrom());
            PlaceParticleSystem(m_warning, GetShootFrom(), m_rotation, Math::V3(0.4f, 0.4f, 0.4f));
        }
        if (m_clock >= m_shootTime) Fire();
        break;
    // The fired state lasts exactly one step, so a continuous shooter with SHOOT_TIME 0 fires
    // every other step.
    case STATE_FIRED: SetShooterState(m_kind == KIND_CONTINUO ? STATE_CHARGING : STATE_OFF); break;
    case STATE_INITIAL_WAIT:
        m_clock += dt;
        if (m_clock < m_initWait) break;
        // After the initial wait a continuous shooter starts charging, while an on-press one fires
        // at once with no charge or warning.
        if (m_kind == KIND_CONTINUO)
            SetShooterState(STATE_CHARGING);
        else
            Fire();
        break;
    default: break;
    }
    // Once started, the warning follows the muzzle and animates every step until the next warning
    // replaces it.
    if (m_warning)
    {
        PlaceParticleSystem(m_warning, GetShootFrom(), m_rotation, Math::V3(0.4f, 0.4f, 0.4f));
        AdvanceParticleSystem(m_warning, dt);
    }
    CEntity::Update(dt);
}

bool CDisparador::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name == "INT_ON")
    {
        // INT_ON restarts the cycle even mid-charge, and it is consumed here without reaching the
        // base handler.
        m_clock = 0;
        if (m_initWait > 0)
            SetShooterState(STATE_INITIAL_WAIT);
        else if (m_kind == KIND_CONTINUO)
            SetShooterState(STATE_CHARGING);
        else
            Fire();
        return true;
    }
    if (event.name == "INT_OFF")
    {
        // INT_OFF changes nothing on an on-press shooter but is still consumed.
        if (m_kind == KIND_CONTINUO) SetShooterState(STATE_OFF);
        return true;
    }
    if (event.name == "CORVANE_RESTART") Reset();
    return CEntity::OnWorldEvent(event);
}

void CDisparador::Reset()
{
    CEntity::Reset();
    UpdateAim();
    StartState();
}

void CDisparador::DebugPrint(std::string& text)
{
    CEntity::DebugPrint(text);
    char line[96];
    // snprintf truncates to the 96-byte buffer, so the line can never overrun it.
    std::snprintf(line, sizeof line, "Shooter state: %d Clock: %.2f\n", m_shooterState, double(m_clock));
    text += line;
}
