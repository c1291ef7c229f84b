// The heroine's fixed step. Order within a step:
//   dying or a scene pose        only the death clock / the base step
//   landing                      a hard landing costs a point
//   state                        the state machine below
//   effects, forces, control     trails; impulse and vertical force; the
//                                horizontal drive (only while in control)
//   body                         walls and ceiling, the body's velocity
//   facing, protection, holders, crushing, wind ride, touches, listener
//   base step                    the body moves her, models follow
//
//   state            leaves for                      when
//   DEFAULT          FALLING                         ground lost
//   FLAPPING         DEFAULT / FLY                   landed falling / 0.1 s
//   FLY              DEFAULT / FALLING               landed / glide impossible
//   FALLING          DEFAULT / FLY                   landed / glide requested
//   dash (5, 12)     DEFAULT / FLY                   landed falling / 0.8 s
//   IMPACTO_DAMAGE   DEFAULT                         0.45 s
//   IMPACTO_SUELO    DEFAULT                         "Impacto" over
//   IMPACTO_SATIRO   FLY                             0.8 s
//   HERIDO_ARENAS    FLY                             0.75 s
//   DYING            DEATH                           1.5 s ("CORVANE_DEATH")

#include "game/player/Corvane.h"

#include "audio/AudioContext.h"
#include "audio/AudioManager.h"
#include "audio/AudioPlayer.h"
#include "audio/SoundEmitter.h"
#include "engine/models/ModelInstance.h"
#include "engine/scene/Camera.h"
#include "game/components/ComponentAire.h"
#include "game/components/ComponentPhysic.h"
#include "game/world/ParticleStarts.h"
#include "game/world/PlayerHooks.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int32_t kPowerUpType = 3;
constexpr int32_t kAltarType = 4;
constexpr int32_t kBannerType = 5;
// Vertical speed bounds used by the air states: UpdateFly clamps to [kMaxFall, kMaxRise], and
// UpdateFalling caps rising at kMaxRise.
constexpr float kMaxRise = 10.0f;
constexpr float kMaxFall = -12.0f;
// At or below this vertical speed the "Caer" clip is chosen; UpdateFalling pins her there, so -12
// acts as her terminal falling speed.
constexpr float kFallingFast = -12.0f;
// Ray lengths for UpdateCrushing, cast from the focus point: 0.3 sideways and 0.4 up or down.
constexpr float kCrushRayX = 0.3f;
constexpr float kCrushRayY = 0.4f;

// t is clamped, so times past the end hold the end value: Lerp(14, 3.5, 0.5) = 8.75, and Lerp(14,
// 3.5, 1.5) = 3.5.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Picks a scale by the number of holders: 0 gives 1, and 3 or more give `three`. For example, a
// plain flap's top speed of 7 with two holders at 0.6 becomes 4.2.
float HeldFactor(int32_t holders, float one, float two, float three)
{
    switch (holders)
    {
    case 0: return 1.0f;
    case 1: return one;
    case 2: return two;
    default: return three;
    }
}
} // namespace

// False without a physics component; the int is cast straight to Physics::EContactSide.
bool CCorvane::TouchesSide(int side) const
{
    CComponentPhysic* physic = GetPhysic();
    return physic && physic->GetBody().Touches(Physics::EContactSide(side));
}

// True only when the stick points into a side the body is touching; with no input it is false even
// against a wall.
bool CCorvane::PushingWall() const
{
    if (m_desiredMovement > 0) return TouchesSide(Physics::SIDE_RIGHT);
    if (m_desiredMovement < 0) return TouchesSide(Physics::SIDE_LEFT);
    return false;
}

void CCorvane::Update(float dt)
{
    CComponentPhysic* physic = GetPhysic();
    if (!physic) return;
    if (m_corvaneState == CORVANE_DYING)
    {
        UpdateDying(dt);
        return;
    }
    // Scene poses and the dead state skip her own logic but keep the base step, so her models
    // still animate.
    if (m_corvaneState == CORVANE_RECIBIR_PODER || m_corvaneState == CORVANE_ANIMFINAL ||
        m_corvaneState == CORVANE_DEATH)
    {
        CEntity::Update(dt);
        return;
    }
    m_jumpTimer += dt;
    const bool onFloor = physic->GetBody().IsOnGround();
    // Set before any part of the step reads the floor state.
    SetOnFloor(onFloor);
    // Runs first so that the state machine and the horizontal drive both see this step's wind
    // area.
    FindWindArea();
    UpdateLanding(onFloor);
    UpdateState(dt, onFloor);
    UpdateEffects(dt);
    UpdateForces(dt, onFloor);
    // When IsInControl is false, m_velocity.x keeps whatever the state handlers or a scene left in
    // it.
    if (IsInControl()) UpdateHorizontal(dt, onFloor);
    // Runs after every velocity change of the step, so the body receives the final velocity.
    UpdateBody(onFloor);
    UpdateFacing();
    UpdateProtection(dt);
    UpdateHeld(dt);
    UpdateCrushing();
    UpdateWindRide();
    UpdateTouches();
    UpdateListener();
    // UpdateLanding detects the landing edge against this value in the next step; clearing
    // m_jumpedThisStep lets UpdateDefault press her to the ground again.
    m_wasOnFloor = onFloor;
    m_jumpedThisStep = false;
    CEntity::Update(dt);
}

void CCorvane::UpdateDying(float dt)
{
    // A scene may step her itself while the world also does: one step of the
    // death clock per world step.
    const double now = m_world ? m_world->GetTime() : -2.0;
    if (now == m_lastDeathStep) return;
    m_lastDeathStep = now;
    m_stateTimer += dt;
    // Alpha fades from 1 to 0 over the first second of dying: at 0.25 s it is 0.75, and from 1 s
    // on it stays 0.
    SetModelsColour(Engine::MakeColor(1, 1, 1, std::clamp(1.0f - m_stateTimer, 0.0f, 1.0f)));
    // m_deathAnnounced makes the broadcast happen once. Switching to DEATH also means Update no
    // longer routes here.
    if (m_stateTimer >= kDeathTime && !m_deathAnnounced)
    {
        m_deathAnnounced = true;
        SetCorvaneState(CORVANE_DEATH);
        if (m_world)
        {
            SWorldEvent event;
            event.name = "CORVANE_DEATH";
            event.senderId = m_id;
            m_world->BroadcastEvent(event);
        }
    }
    CEntity::Update(dt);
}

void CCorvane::UpdateLanding(bool onFloor)
{
    // Acts only on the first grounded step after being airborne.
    if (!onFloor || m_wasOnFloor) return;
    // Needs a drop of more than 13 from m_fallStartY, a downward speed beyond 11, and no
    // protection. For example, starting at y 20 and landing at y 5 at -12 drops 15, which costs 1
    // point.
    if (m_fallStartY - m_position.y > 13.0f && m_velocity.y < -11.0f && !m_damageReceived)
    {
        TakeDamage(1, false, nullptr);
        // Only a surviving heroine takes the landing pose; at 0 health the state stays as
        // TakeDamage left it.
        if (m_health > 0)
        {
            SetCorvaneState(CORVANE_IMPACTO_SUELO);
            Anim("Impacto", false);
        }
    }
}

void CCorvane::UpdateState(float dt, bool onFloor)
{
    switch (m_corvaneState)
    {
    case CORVANE_DEFAULT: UpdateDefault(onFloor); break;
    case CORVANE_FLAPPING: UpdateFlapping(dt, onFloor); break;
    case CORVANE_FLY: UpdateFly(dt, onFloor); break;
    case CORVANE_FALLING: UpdateFalling(onFloor); break;
    case CORVANE_ATTACKING:
    case CORVANE_EVASION: UpdateDash(dt, onFloor); break;
    case CORVANE_IMPACTO_DAMAGE:
        Anim("Damage");
        // For 0.45 s she has no horizontal speed and a -12 pull down; after that she returns to
        // DEFAULT.
        if (m_stateTimer > 0.45f)
            SetCorvaneState(CORVANE_DEFAULT);
        else
        {
            m_velocity.x = 0;
            m_flyForceY = -12.0f;
        }
        break;
    case CORVANE_IMPACTO_SUELO:
        // Held for at least the landing step, then for as long as the clip plays.
        if (m_stateTimer > 0 && !IsAnimPlaying("Impacto"))
            SetCorvaneState(CORVANE_DEFAULT);
        else
            m_velocity.x = 0;
        break;
    case CORVANE_IMPACTO_SATIRO:
        Anim("Caer");
        UpdateRecovery(dt, 12.0f, 2.0f, 0.8f);
        break;
    case CORVANE_HERIDO_ARENAS:
        Anim("Caer");
        UpdateRecovery(dt, 10.0f, 2.0f, 0.75f);
        break;
    default: break;
    }
    // The timer advances after the handler, so thresholds such as 0.45 s are compared against the
    // time before this step's dt.
    m_stateTimer += dt;
}

void CCorvane::UpdateDefault(bool onFloor)
{
    if (!onFloor)
    {
        SetCorvaneState(CORVANE_FALLING);
        return;
    }
    // A small -1 downward speed keeps the capsule pressed to the floor. It is skipped on a jump
    // step so the jump's upward speed survives.
    if (!m_jumpedThisStep) m_velocity.y = -1.0f;
    // Standing on the ground refills the flaps and fatigue and resets the height that landing
    // damage is measured from.
    m_flaps = 0;
    m_fatigue = kFatigueFull;
    m_fallStartY = m_position.y;
    // Reversing the stick drops the old horizontal speed, so she turns at once instead of sliding.
    if (m_desiredMovement * m_velocity.x < 0) m_velocity.x = 0;
    // Clip choice: pushing a wall, then a sprint above 1.7 or a walk, then shaking off holders,
    // then idle.
    const bool moving = m_desiredMovement != 0 || std::fabs(m_velocity.x) > 0.1f;
    if (m_desiredMovement != 0 && PushingWall())
        Anim("Empujar");
    else if (moving)
        Anim(std::fabs(m_velocity.x) > 1.7f ? "Sprint" : "Andar");
    else if (GetHolderCount() > 0)
        Anim("Sacudir");
    else
        Anim("Parado");
}

void CCorvane::UpdateFlapping(float dt, bool onFloor)
{
    if (onFloor && m_velocity.y < 0)
    {
        SetCorvaneState(CORVANE_DEFAULT);
        return;
    }
    // No horizontal friction in the air; the second friction value is kept.
    SetFriction(0, m_friction[1]);
    m_flyForceY = 0;
    // Capped at kFlapTime, so the ramp below ends exactly at high.
    m_flapTimer = std::min(m_flapTimer + dt, kFlapTime);
    const int32_t holders = GetHolderCount();
    // Vertical speed ramps linearly from low to high over 0.1 s; a plain flap at 0.05 s gives 0 +
    // 7 × 0.5 = 3.5. A quick flap, at most 0.45 s after the last one and with nobody holding her,
    // ramps 4 to 8.
    float low = 0, high = 7.0f;
    // A seized heroine gets no quick-flap lift: three holders keep her under
    // 0.4 of a plain flap.
    if (m_timeBetweenFlaps <= 0.45f && holders == 0)
    {
        low = 4.0f;
        high = 8.0f;
    }
    // Falling fast overrides the quick flap with -7 to 1.
    if (m_flapFallingFast)
    {
        low = -7.0f;
        high = 1.0f;
    }
    // Flaps after the fifth are weak: 0 to 2, or -3 to -1 when falling fast.
    if (m_flaps > kFullFlaps)
    {
        low = m_flapFallingFast ? -3.0f : 0.0f;
        high = m_flapFallingFast ? -1.0f : 2.0f;
    }
    // Holders scale only the top of the ramp.
    high *= HeldFactor(holders, 0.8f, 0.6f, 0.4f);
    m_velocity.y = low + (high - low) * m_flapTimer / kFlapTime;
    // The flap ends at 0.1 s. The fall height is re-based here, so landing damage counts from the
    // top of the flap.
    if (m_flapTimer >= kFlapTime)
    {
        m_fallStartY = m_position.y;
        SetCorvaneState(CORVANE_FLY);
    }
}

void CCorvane::UpdateFly(float dt, bool onFloor)
{
    // A rising heroine that brushes the floor keeps flying; only a non-positive vertical speed
    // lands her.
    if (onFloor && m_velocity.y <= 0)
    {
        m_gliding = false;
        SetCorvaneState(CORVANE_DEFAULT);
        return;
    }
    SetFriction(1.0f, m_friction[1]);
    if (m_velocity.y <= kFallingFast)
        Anim("Caer");
    else if (!IsAnimPlaying("Volar") && !IsAnimPlaying("Volar2") && !IsAnimPlaying("VolarCansado") &&
             !IsAnimPlaying("Saltar") && !IsAnimPlaying("AleteoPlanear"))
        Anim("PlanearSimple");
    const bool canGlide = m_fatigue > 0 && !PushingWall();
    // Gliding also needs no holders and either a wind area or a downward speed, so a glide request
    // made while rising waits until she starts to fall.
    const bool glide =
        m_glideRequested && canGlide && GetHolderCount() == 0 && (m_windAreaId != 0 || m_velocity.y < 0);
    m_gliding = glide;
    if (glide)
    {
        if (!IsAnimPlaying("AleteoPlanear")) Anim("Planear");
        m_flyForceY = 0;
        // Eases vertical speed toward -0.75 at a rate of 3 per second. For example, from -6 with
        // dt 0.02 it becomes -6 + 0.02 × 5.25 × 3 = -5.685.
        m_velocity.y += dt * (-m_velocity.y - 0.75f) * 3.0f;
        // A full 100 of fatigue drains at 32 per second, so it lasts 3.125 s of gliding.
        m_fatigue = std::max(0.0f, m_fatigue - dt * kGlideDrain);
        m_glideTimer += dt;
    }
    else
    {
        // Also while a requested glide waits for her to start falling: a
        // rise without a pull down would never end.
        m_flyForceY = -18.0f;
        // A glide that is wanted but impossible (no fatigue, or pushing a wall) drops her to
        // FALLING.
        if (m_glideRequested && !canGlide) SetCorvaneState(CORVANE_FALLING);
    }
    m_velocity.y = std::clamp(m_velocity.y, kMaxFall, kMaxRise);
}

void CCorvane::UpdateFalling(bool onFloor)
{
    if (onFloor)
    {
        SetCorvaneState(CORVANE_DEFAULT);
        return;
    }
    // Uses the same conditions as canGlide in UpdateFly; FLY then decides each step whether she
    // actually glides.
    if (m_glideRequested && m_fatigue > 0 && !PushingWall())
    {
        SetCorvaneState(CORVANE_FLY);
        return;
    }
    m_flyForceY = -12.0f;
    SetFriction(0, m_friction[1]);
    // Once she reaches -12 she is held there, so the -12 force cannot build up beyond it.
    if (m_velocity.y <= kFallingFast)
    {
        Anim("Caer");
        m_velocity.y = kFallingFast;
    }
    else
        Anim("PlanearSimple");
    m_velocity.y = std::min(m_velocity.y, kMaxRise);
}

void CCorvane::UpdateDash(float dt, bool onFloor)
{
    // Attack and evasion share this handler. Landing while descending ends the dash and hides the
    // evasion model.
    if (onFloor && m_velocity.y < 0)
    {
        SetCorvaneState(CORVANE_DEFAULT);
        if (m_evasionModel >= 0) m_models[size_t(m_evasionModel)].visible = false;
        return;
    }
    m_dashTimer += dt;
    if (m_evasionModel >= 0)
    {
        SModelEntry& entry = m_models[size_t(m_evasionModel)];
        PlaceModel(entry);
        // Alpha is sin(t / 0.8 × π): it rises from 0 to 1 at 0.4 s and returns to 0 at 0.8 s.
        entry.instance->SetTintColor(Engine::MakeColor(1, 1, 1, std::max(0.0f, std::sin(m_dashTimer / 0.8f * kPi))));
    }
    if (m_dashTimer >= 0.8f)
    {
        SetCorvaneState(CORVANE_FLY);
        // The fall height is re-based where the dash ends, so the dash's climb does not count
        // toward landing damage.
        m_fallStartY = m_position.y;
        if (m_evasionModel >= 0) m_models[size_t(m_evasionModel)].visible = false;
        return;
    }
    m_flyForceY = 0;
    // Vertical speed goes from 14 to 3.5 over the first 0.4 s, then from 3.5 to -6.5; at 0.2 s it
    // is 8.75, and at 0.6 s it is -1.5.
    m_velocity.y = m_dashTimer < 0.4f ? Lerp(14.0f, 3.5f, m_dashTimer / 0.4f)
                                      : Lerp(3.5f, -6.5f, (m_dashTimer - 0.4f) / 0.4f);
    m_velocity.y = std::min(m_velocity.y, 15.0f);
}

void CCorvane::UpdateRecovery(float dt, float start, float end, float time)
{
    (void)dt;
    m_velocity.x = 0;
    m_flyForceY = 0;
    if (m_stateTimer >= time)
    {
        // Recovering gives back all her flaps.
        m_flaps = 0;
        SetCorvaneState(CORVANE_FLY);
        return;
    }
    // Vertical speed is floored by a lift that decays over time. For the IMPACTO_SATIRO case (12
    // to 2 over 0.8 s), at 0.4 s she rises at least 7.
    m_velocity.y = std::max(m_velocity.y, Lerp(start, end, m_stateTimer / time));
}

void CCorvane::UpdateEffects(float dt)
{
    SVector3 focus;
    GetFocusPoint(focus, nullptr);
    // Glide effects run only while she actually glides in FLY.
    const bool gliding = m_gliding && m_corvaneState == CORVANE_FLY;
    // Without bone positions to follow, the trails ride the wing tips.
    const SVector3 wing = Math::Rotate(m_rotation, Math::V3(0.6f, 0.1f, 0));
    PlaceParticleSystem(m_glideTrails[0], focus + wing, m_rotation, Math::V3(1, 1, 1));
    PlaceParticleSystem(m_glideTrails[1], focus - wing, m_rotation, Math::V3(1, 1, 1));
    for (CGameParticleInstance* trail : m_glideTrails)
        if (IsParticleSystemActive(trail) != gliding) SetParticleSystemActive(trail, gliding, true);
    // The loop sound changes only when the glide state flips; a missing emitter leaves her silent.
    if (m_glideLoop && gliding != m_glideLoopPlaying)
    {
        m_glideLoop->SetState(gliding ? Audio::CAudioPlayer::STATE_PLAYING : Audio::CAudioPlayer::STATE_STOPPED);
        m_glideLoopPlaying = gliding;
    }
    // Flapping holds the timer at 0.5, so the flight trail lingers half a second after she leaves
    // FLAPPING.
    m_flightTrailTimer = m_corvaneState == CORVANE_FLAPPING ? 0.5f : std::max(0.0f, m_flightTrailTimer - dt);
    PlaceParticleSystem(m_flightTrail, focus, m_rotation, Math::V3(1, 1, 1));
    const bool trail = m_flightTrailTimer > 0;
    if (IsParticleSystemActive(m_flightTrail) != trail) SetParticleSystemActive(m_flightTrail, trail, true);
    if (m_burnTimer > 0)
    {
        m_burnTimer -= dt;
        PlaceParticleSystem(m_burnEffect, focus, m_rotation, Math::V3(1, 1, 1));
        // The burn effect is switched off the step its timer runs out.
        if (m_burnTimer <= 0) SetParticleSystemActive(m_burnEffect, false, false);
    }
}

void CCorvane::UpdateForces(float dt, bool onFloor)
{
    // The impulse is applied as a force for one step and cleared below, so a push lasts only as
    // long as something renews it each step.
    m_velocity = m_velocity + m_impulse * dt;
    // Her vertical force applies only in the air; on the ground UpdateDefault's -1 holds her down.
    if (!onFloor) m_velocity.y += m_flyForceY * dt;
    if (m_inBlowerWind)
    {
        // Carried by a blower she gets her wings back one by one.
        m_windFlapTimer += dt;
        // A blower returns one flap every 0.2 s, so all 8 are back after 1.6 s, and it keeps
        // fatigue full.
        if (m_windFlapTimer >= 0.2f)
        {
            m_windFlapTimer = 0;
            m_flaps = std::max(0, m_flaps - 1);
        }
        m_fatigue = kFatigueFull;
    }
    // Keeps a copy of this step's impulse after m_impulse is cleared.
    m_shownForce = m_impulse;
    m_impulse = {};
}

void CCorvane::UpdateHorizontal(float dt, bool onFloor)
{
    const float desired = m_desiredMovement;
    if (onFloor && desired == 0 && m_corvaneState == CORVANE_DEFAULT)
    {
        // Idle on the ground: a friction of 50 stops her within a step.
        SetFriction(50.0f, m_friction[1]);
        // Speed shrinks by min(1, 50·dt) each step; at dt 0.02 or more she stops outright.
        m_velocity.x -= m_velocity.x * std::min(1.0f, 50.0f * dt);
        return;
    }
    // Walking, the drive sets her speed; a friction against the ground would
    // only eat into it.
    if (onFloor) SetFriction(0, m_friction[1]);
    const float magnitude = std::fabs(desired);
    // A stick magnitude below 0.75 uses the full kRunSpeed. From 0.75 up it is magnitude ×
    // kRunSpeed: 0.8 gives 5.8, and 1.0 gives 7.25.
    float target = magnitude < 0.75f ? kRunSpeed : magnitude * kRunSpeed;
    if (m_corvaneState == CORVANE_DEFAULT && m_glideRequested) target = kRunSpeed;
    // Pushing a wall on the ground halves the target to 3.625.
    if (onFloor && PushingWall()) target = kRunSpeed * 0.5f;
    float acceleration = 3.0f;
    if (m_corvaneState == CORVANE_FLAPPING || m_corvaneState == CORVANE_FLY)
    {
        // In the air she keeps the horizontal speed she took off with, capped at run speed.
        target = std::min(m_jumpXSpeed, kRunSpeed);
        acceleration = 3.5f;
    }
    // Holders slow her (0.6, 0.45, 0.3). An airborne wind area gives 1.6 with the wind or with no
    // input, and 0.5 against it.
    float multiplier = HeldFactor(GetHolderCount(), 0.6f, 0.45f, 0.3f);
    if (m_windAreaId != 0 && !onFloor)
    {
        if (desired == 0)
            multiplier *= 1.6f;
        else
            multiplier *= (desired > 0) == (m_windDirection.x > 0) ? 1.6f : 0.5f;
    }
    float direction = desired > 0 ? 1.0f : desired < 0 ? -1.0f : 0.0f;
    // A glide with no input keeps drifting the way she faces.
    if (direction == 0 && m_gliding) direction = m_facingRight ? 1.0f : -1.0f;
    // Speed approaches the target at `acceleration` per second: from 0 toward 7.25 with dt 0.02
    // and acceleration 3, she gains 0.435.
    m_velocity.x += dt * (target * multiplier * direction - m_velocity.x) * acceleration;
}

void CCorvane::UpdateBody(bool onFloor)
{
    CComponentPhysic* physic = GetPhysic();
    // Update has already returned when there is no physics component, so this pointer is not null
    // here.
    Physics::CPhysicBody& body = physic->GetBody();
    // A wall stops her, a block gives way to her push.
    const Physics::SSideContact& right = body.GetSideContact(Physics::SIDE_RIGHT);
    const Physics::SSideContact& left = body.GetSideContact(Physics::SIDE_LEFT);
    // A static wall zeroes speed into it; a dynamic body keeps the speed, so she pushes it.
    if (m_velocity.x > 0 && right.touching && !right.other.isDynamic) m_velocity.x = 0;
    if (m_velocity.x < 0 && left.touching && !left.other.isDynamic) m_velocity.x = 0;
    if (m_velocity.y > 0 && body.Touches(Physics::SIDE_ABOVE)) m_velocity.y = 0;
    SVector3 carried;
    if (onFloor)
    {
        const Physics::SHitObject& ground = body.GetGroundObject();
        // The velocity of a moving ground is added only to the body, so she rides platforms
        // without it entering m_velocity.
        if (ground.isKinematic || ground.isDynamic) carried = ground.linearVelocity;
    }
    // Gravity is zeroed because m_flyForceY and UpdateDefault provide all her vertical force.
    body.SetGravity({});
    body.SetFriction(m_friction[0]);
    body.SetLinearVelocity(m_velocity + carried, {});
}

void CCorvane::UpdateFacing()
{
    bool right = m_facingRight;
    if (m_desiredMovement > 0)
        right = true;
    else if (m_desiredMovement < 0)
        right = false;
    else if (!m_gliding && std::fabs(m_velocity.x) > 0.5f)
        right = m_velocity.x > 0;
    // Nothing is done when the direction is unchanged, unless the yaw is still 0 with no turn
    // running; this gives a fresh heroine her first turn.
    if (right == m_facingRight && (m_yaw != 0 || m_turning)) return;
    m_facingRight = right;
    // Facing right means a yaw of -π/2, reached over 0.2 s.
    TurnTo(right ? -kPi / 2 : kPi / 2, 0.2f);
}

void CCorvane::UpdateProtection(float dt)
{
    if (!m_damageReceived) return;
    m_damageTimer += dt;
    // Alpha blinks between 0 and 1 as sin(30t), a period of about 0.21 s, until the two seconds of
    // protection end.
    SetModelsColour(Engine::MakeColor(1, 1, 1, 0.5f + 0.5f * std::sin(30.0f * m_damageTimer)));
    if (m_damageTimer >= kProtectionTime)
    {
        m_damageReceived = false;
        ResetModelsColour();
    }
}

void CCorvane::UpdateHeld(float dt)
{
    if (GetHolderCount() == 0) return;
    m_grabTimer += dt;
    // Any holder starts a 3 s clock; when it runs out she loses a point and every holder is
    // released.
    if (m_grabTimer < 3.0f) return;
    TakeDamage(1, false, nullptr);
    ReleaseAllGrabs();
}

void CCorvane::UpdateCrushing()
{
    if (m_corvaneState == CORVANE_DYING) return;
    SVector3 f;
    GetFocusPoint(f, nullptr);
    // A ray this short only meets something that has pushed deep into her.
    auto blocked = [&](SVector3 d) { return !RayTestNotMeNotPlayer(f, f + d); };
    // Crushing needs contact on both opposite sides and both short rays blocked; the vertical pair
    // is checked only when the sideways pair is not crushing her.
    const bool sideways = TouchesSide(Physics::SIDE_RIGHT) && TouchesSide(Physics::SIDE_LEFT) &&
                          blocked(Math::V3(kCrushRayX, 0, 0)) && blocked(Math::V3(-kCrushRayX, 0, 0));
    const bool vertical = !sideways && TouchesSide(Physics::SIDE_ABOVE) && TouchesSide(Physics::SIDE_BELOW) &&
                          blocked(Math::V3(0, kCrushRayY, 0)) && blocked(Math::V3(0, -kCrushRayY, 0));
    // Kill damage applies even during protection.
    if (sideways || vertical) TakeDamage(kKillDamage, false, nullptr);
}

void CCorvane::UpdateWindRide()
{
    if (m_windRideId == 0 || !m_world) return;
    CEntity* blower = m_world->FindEntityById(m_windRideId);
    auto* wind = dynamic_cast<IBlower*>(blower);
    SVector3 focus;
    GetFocusPoint(focus, nullptr);
    // The ride is dropped when the id no longer finds a ready blower, or when her focus point is
    // outside its wind.
    if (!wind || !blower->IsReady() || !wind->IsInWind(focus, kTouchRadius)) ClearWindRide();
}

void CCorvane::FindWindArea()
{
    // Reset every step; the first ready entity whose enabled aire component has a positive force
    // and contains her wins.
    m_windAreaId = 0;
    if (!m_world) return;
    const std::vector<CEntity*>& active = m_world->GetActiveEntities();
    const size_t count = active.size();
    for (size_t i = 0; i < count && i < active.size(); ++i)
    {
        CEntity* entity = active[i];
        if (entity == this || !entity->IsReady()) continue;
        auto* aire = dynamic_cast<CComponentAire*>(entity->GetComponent(COMPONENT_AIRE));
        if (!aire || !aire->IsEnabled() || aire->GetForce() <= 0 || !aire->IsInWind(*this)) continue;
        m_windAreaId = entity->GetId();
        m_windDirection = aire->GetWindDirection();
        return;
    }
}

void CCorvane::UpdateTouches()
{
    if (!m_world) return;
    SVector3 focus;
    GetFocusPoint(focus, nullptr);
    // Touched entities may spawn others or mark themselves for deletion:
    // the walk covers the entities counted now, and nobody leaves the list
    // before the world's removal pass.
    const std::vector<CEntity*>& active = m_world->GetActiveEntities();
    const size_t count = active.size();
    bool bannerHelp = false;
    for (size_t i = 0; i < count && i < active.size(); ++i)
    {
        CEntity* entity = active[i];
        if (entity == this || !entity->IsReady()) continue;
        const int32_t type = entity->GetType();
        // Touching uses her radius at the focus point: harmful entities hurt her, power-ups are
        // picked up, and inactive altars are activated.
        if (entity->IsTouchable() && entity->HitTest(focus, m_radius))
        {
            if (type == kBannerType) bannerHelp = true;
            if (entity->IsHarmful() && entity->CanHurtPlayer())
            {
                TakeDamage(entity->GetDamage(), true, entity);
                entity->OnTouchedByPlayer(this);
            }
            else if (type == kPowerUpType)
                PickUp(*entity);
            else if (type == kAltarType)
            {
                auto* altar = dynamic_cast<ICheckpointAltar*>(entity);
                if (altar && !altar->IsActive()) altar->SetActive(true);
            }
            else
                entity->OnTouchedByPlayer(this);
        }
        // A second, wider test (radius + 1) lets a harmful entity that OnPlayerClose accepts play
        // a hit sound as she passes near it.
        if (entity->IsHarmful() && entity->IsReady() && entity->HitTest(focus, m_radius + 1.0f) &&
            entity->OnPlayerClose(this))
            m_sounds.PlayOneOf(m_sndHit, 3, 1.0f);
    }
    IGamePanels* panels = m_world->GetGameHooks().panels;
    // Level info stays up only while she touches a banner this step.
    if (!bannerHelp && panels && panels->IsLevelInfoShowing()) panels->HideLevelInfo();
}

void CCorvane::UpdateListener()
{
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    Audio::CAudioContext* context = audio ? audio->GetContext() : nullptr;
    if (!context) return;
    context->SetListenerPosition(m_position);
    // The listener turns with the world's camera, or with the current camera when the world has
    // none.
    Engine::CCamera* camera = m_world && m_world->GetCamera() ? m_world->GetCamera() : Engine::CCamera::GetCurrent();
    if (camera) context->SetListenerRotation(camera->GetWorldTransform().rotation);
}
