// The heroine: her parts, the orders she takes, damage, death and return,
// her grab slots and what she hears from the world. The fixed step is in
// CorvaneUpdate.cpp.

#include "game/player/Corvane.h"

#include "core/defblock/DefBlock.h"
#include "core/platform/Service.h"
#include "core/save/SaveManager.h"
#include "engine/anim/AnimGraphInstance.h"
#include "engine/models/ModelInstance.h"
#include "game/components/ComponentPhysic.h"
#include "game/entities/EntityFactory.h"
#include "game/world/ParticleStarts.h"
#include "game/world/PlayerHooks.h"
#include "game/world/World.h"
#include "physics/CollisionVolumeManager.h"
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Indexed by state value. GetCorvaneStateName returns "xx ERROR xx" for anything past
// CORVANE_DEATH or below 0.
constexpr const char* kStateNames[] = {"CORVANE_NONE",
                                       "CORVANE_DEFAULT",
                                       "CORVANE_FLAPPING",
                                       "CORVANE_FLY",
                                       "CORVANE_FALLING",
                                       "CORVANE_ATTACKING",
                                       "CORVANE_IMPACTO_DAMAGE",
                                       "CORVANE_IMPACTO_SUELO",
                                       "CORVANE_IMPACTO_SATIRO",
                                       "CORVANE_HERIDO_ARENAS",
                                       "CORVANE_RECIBIR_PODER",
                                       "CORVANE_ANIMFINAL",
                                       "",
                                       "CORVANE_DYING",
                                       "CORVANE_DEATH"};

constexpr const char* kFlightTrail = "ParticleSystems/VaelVolar.ps";
constexpr const char* kBurnEffect = "ParticleSystems/VaelQuemar.ps";
constexpr const char* kGlideTrail = "ParticleSystems/PlaneoPart.ps";
constexpr const char* kShootTrail = "ParticleSystems/ShootPowerTrail.ps";
constexpr const char* kDeathEffect = "ParticleSystems/VaelMuerte.ps";
constexpr const char* kBlessedEffect = "ParticleSystems/VaelBlessed.ps";
constexpr const char* kBodyModel = "Models/Vael.mdl";
constexpr const char* kEvasionModel = "Models/VaelEvasion.mdl";
constexpr float kBodyModelScale = 1.15f;
// Same value as ENTITY_SATIRO in the factory's type list. TakeDamage compares a damage source's
// GetType with it to pick the satyr reaction.
constexpr int32_t kSatyrType = 27;

// Offsets of the grab slots from her focus point, in slot order.
const SVector3 kGrabOffsets[CCorvane::kGrabSlotCount] = {{0, 0.4f, 0}, {0, 0.7f, 0}, {0, 0.2f, 0}};

// Position plus this offset is her focus point. The physics body is kept at the focus point, so
// PlaceBody adds the offset and MoveTo subtracts it.
SVector3 FocusOffset()
{
    return Math::V3(0, CCorvane::kFocusHeight, 0);
}
} // namespace

// The factory's maker for the CORVANE row. The type id is ignored because GetType always reports
// ENTITY_CORVANE.
CEntity* MakeCorvane(int32_t)
{
    return new CCorvane();
}

CCorvane::CCorvane()
{
    m_health = kMaxHealth;
    m_animated = true;
    m_alwaysActive = true;
    SetRadius(kTouchRadius);
}

CCorvane::~CCorvane()
{
    Release();
}

int32_t CCorvane::GetType() const
{
    return ENTITY_CORVANE;
}

const char* CCorvane::GetCorvaneStateName(int32_t state)
{
    return state >= 0 && state <= CORVANE_DEATH ? kStateNames[state] : "xx ERROR xx";
}

CComponentPhysic* CCorvane::GetPhysic() const
{
    // An uncreated body counts as no physics, so every caller sees null before Create succeeds and
    // after it failed.
    auto* physic = static_cast<CComponentPhysic*>(GetComponent(COMPONENT_PHYSIC));
    return physic && physic->GetBody().IsCreated() ? physic : nullptr;
}

// --- Life cycle ----------------------------------------------------------------

bool CCorvane::Init(CWorld* world)
{
    CEntity::Init(world);
    for (int32_t i = 0; i < kGrabSlotCount; ++i)
        m_grabSlots[i] = {GRAB_FREE, 0, kGrabOffsets[i]};
    LoadSounds();
    SLocalPlacement local;
    const size_t before = m_models.size();
    // The index is recorded only when AddModel really appended an entry. The evasion model starts
    // hidden, detached and out of the bounds. SetCorvaneState shows it for attacks and evasions,
    // and Anim and IsAnimPlaying skip it.
    if (AddModel(kEvasionModel, false, local, true) && m_models.size() > before)
    {
        m_evasionModel = int32_t(before);
        SModelEntry& entry = m_models.back();
        entry.visible = false;
        entry.follows = false;
        entry.excludedFromBounds = true;
    }
    ListenToWorldEvents();
    // Until SetCheckpoint is called, Restart returns her to the place she started from.
    m_respawnPosition = m_position;
    m_fallStartY = m_position.y;
    return true;
}

void CCorvane::LoadSounds()
{
    m_sounds.Release();
    // The seed depends on the entity id, so each instance draws its own sequence of variants.
    m_sounds.Seed(uint32_t(m_id) * 2654435761u + 1u);
    // Later code adds offsets to these indices. OnAnimEvent uses m_sndStep + 2 for the third and
    // fourth step sounds, and Jump adds to m_sndHop and m_sndEvasion. Each call's files must
    // therefore stay in this order.
    m_sndEvasion = m_sounds.Load({"Sounds/VaelVoice/evasion_ja.snd", "Sounds/VaelVoice/evasion_ja2.snd"});
    m_sndHurt = m_sounds.Load({"Sounds/VaelVoice/au.snd", "Sounds/VaelVoice/au2.snd", "Sounds/VaelVoice/au3.snd"});
    m_sndHop = m_sounds.Load({"Sounds/VaelVoice/hop.snd", "Sounds/VaelVoice/hop2.snd"});
    m_sndDeath = m_sounds.Load({"Sounds/VaelVoice/muerte.snd", "Sounds/VaelVoice/muerte2.snd"});
    m_sndStep = m_sounds.Load({"Sounds/paso1.snd", "Sounds/paso2.snd", "Sounds/paso3.snd", "Sounds/paso4.snd"});
    m_sndFlap = m_sounds.Load({"Sounds/flap1.snd", "Sounds/flap2.snd", "Sounds/flap3.snd"});
    m_sndGlide = m_sounds.Load({"Sounds/planeo.snd"});
    m_sndDash = m_sounds.Load({"Sounds/evasion.snd"});
    m_sndSandBurn = m_sounds.Load({"Sounds/arenasquema.snd"});
    m_sndTreasure = m_sounds.Load({"Sounds/tesoro.snd"});
    m_sndHealth = m_sounds.Load({"Sounds/salud.snd"});
    m_sndHit = m_sounds.Load({"Sounds/Hit1.snd", "Sounds/Hit2.snd", "Sounds/Hit3.snd"});
    m_sndPower = m_sounds.Load({"Sounds/Recibir_Poder.snd"});
    m_glideLoop = m_sounds.MakeLoop(m_sndGlide, 0.4f);
}

void CCorvane::Create()
{
    // Calling Create again once a body exists changes nothing.
    if (GetPhysic()) return;
    auto* physic = dynamic_cast<CComponentPhysic*>(AddComponent(COMPONENT_PHYSIC));
    if (!physic) return;
    Physics::SPhysicBodyDesc& desc = physic->GetDesc();
    desc.shape = Physics::EPhysicShape::Capsule;
    desc.capsuleRadius = kBodyRadius;
    desc.capsuleHeight = kBodyHeight;
    desc.mass = 1.0f;
    desc.friction = 0.5f;
    desc.blockZ = true;
    desc.blockRotation = true;
    desc.player = true;
    desc.alwaysActive = true;
    desc.checkGround = true;
    desc.classifyContacts = true;
    desc.squashByDynamic = true;
    desc.squashByEntity = true;
    desc.touchVolumes = true;
    if (!physic->CreateBody())
    {
        // Without a body she stays inert, as an entity that was never created.
        RemoveComponent(COMPONENT_PHYSIC);
        return;
    }
    physic->GetBody().SetGravity({});
    // The body is placed only after CreateBody, because GetPhysic, and so PlaceBody, returns null
    // until the body exists.
    PlaceBody(m_position);
    m_respawnPosition = m_position;
    m_fallStartY = m_position.y;
    CreateEffects();
}

void CCorvane::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    m_animated = true;
    SLocalPlacement local;
    local.scale = Math::V3(kBodyModelScale, kBodyModelScale, kBodyModelScale);
    const size_t before = m_models.size();
    if (Engine::CModelInstance* model = AddModel(kBodyModel, true, local, true))
    {
        model->SetFresnel(true);
        // before is the index the new entry was appended at. The audio-group listener is what
        // delivers the step events to OnAnimEvent.
        m_bodyModel = int32_t(before);
        if (m_models.back().graph) m_models.back().graph->AddListener(this, Engine::ANIM_GROUP_AUDIO);
    }
    // The level's placement, read by the base class, becomes both her return point and the height
    // her first fall is measured from.
    m_respawnPosition = m_position;
    m_fallStartY = m_position.y;
}

void CCorvane::CreateEffects()
{
    ReleaseEffects();
    // Releasing first means a second call leaves no older effects running. Every effect starts at
    // the focus point and is switched off until the step code turns it on.
    const SVector3 focus = m_position + FocusOffset();
    m_flightTrail = StartParticleSystem(kFlightTrail, focus);
    m_burnEffect = StartParticleSystem(kBurnEffect, focus);
    for (CGameParticleInstance*& trail : m_glideTrails)
        trail = StartParticleSystem(kGlideTrail, focus);
    m_shootTrail = StartParticleSystem(kShootTrail, focus);
    for (CGameParticleInstance* effect : {m_flightTrail, m_burnEffect, m_glideTrails[0], m_glideTrails[1], m_shootTrail})
        SetParticleSystemActive(effect, false, false);
}

void CCorvane::ReleaseEffects()
{
    for (CGameParticleInstance** effect :
         {&m_flightTrail, &m_burnEffect, &m_glideTrails[0], &m_glideTrails[1], &m_shootTrail})
    {
        // Each pointer is nulled right after its release, so no stale effect pointer remains.
        ReleaseParticleSystem(*effect);
        *effect = nullptr;
    }
}

void CCorvane::Release()
{
    // Listeners come off the animation graphs before the base release, so no animation event
    // reaches a half-released entity. The destructor runs this same path.
    for (SModelEntry& entry : m_models)
        if (entry.graph) entry.graph->RemoveListener(this);
    ReleaseEffects();
    m_glideLoop = nullptr;
    m_glideLoopPlaying = false;
    m_sounds.Release();
    CEntity::Release();
}

// --- Placement ------------------------------------------------------------------

void CCorvane::GetFocusPoint(SVector3& out, const SVector3* override) const
{
    out = (override ? *override : m_position) + FocusOffset();
}

void CCorvane::MoveTo(SVector3 position)
{
    // The body moves her: it must not be sent back to where it already is.
    m_followingBody = true;
    // For example, a body at (3, 5, 0) puts her position at (3, 5 - kFocusHeight, 0).
    SetPosition(position - FocusOffset(), false);
    m_followingBody = false;
}

void CCorvane::SetPosition(SVector3 position, bool alsoPrevious)
{
    CEntity::SetPosition(position, alsoPrevious);
    if (m_followingBody) return;
    // Anyone else placing her (a platform she rides, a scene, her return)
    // takes the body along; a placement that also sets the previous position
    // is a jump to a new place, which leaves no speed behind.
    PlaceBody(position);
    if (!alsoPrevious) return;
    // Velocity, impulse and the body's speed are zeroed only for placements that also set the
    // previous position.
    m_velocity = {};
    m_impulse = {};
    if (CComponentPhysic* physic = GetPhysic()) physic->SetLinearVelocity({}, {});
}

void CCorvane::PlaceBody(SVector3 position)
{
    if (CComponentPhysic* physic = GetPhysic()) physic->GetBody().SetPosition(position + FocusOffset());
}

void CCorvane::GetBounds(SVector3& halfExtents, SVector3& centre, bool, bool)
{
    GetFocusPoint(centre, nullptr);
    // The bounds are a fixed box around the focus point. Both flags are ignored.
    halfExtents = Math::V3(0.5f, 0.9f, 1.0f);
}

void CCorvane::GetSize(SVector3& out) const
{
    // A thin shape: a quarter of the touch radius wide and deep, and the full radius high.
    out = Math::V3(0.25f * kTouchRadius, kTouchRadius, 0.25f * kTouchRadius);
}

void CCorvane::SetCheckpoint(const SVector3& point)
{
    m_respawnPosition = point;
}

// --- States ----------------------------------------------------------------------

void CCorvane::SetCorvaneState(int32_t state)
{
    // The state timer restarts on every call, even when the state is set to the one she already
    // has.
    m_corvaneState = state;
    m_stateTimer = 0;
    switch (state)
    {
    case CORVANE_FLAPPING:
        m_flapTimer = 0;
        m_flapStartY = m_position.y;
        break;
    case CORVANE_FLY: m_glideTimer = 0; break;
    case CORVANE_FALLING: m_fallStartY = m_position.y; break;
    case CORVANE_ATTACKING:
    // Attack and evasion share the dash timer and the evasion model. That model is reset to
    // "Parado", shown and placed with her.
    case CORVANE_EVASION:
        m_dashTimer = 0;
        if (m_evasionModel >= 0)
        {
            SModelEntry& entry = m_models[size_t(m_evasionModel)];
            if (entry.graph) entry.graph->RequestNode("Parado");
            entry.visible = true;
            PlaceModel(entry);
        }
        break;
    case CORVANE_IMPACTO_DAMAGE:
    case CORVANE_IMPACTO_SATIRO:
    case CORVANE_HERIDO_ARENAS: break; // their timer is the state timer
    case CORVANE_DYING:
    {
        SVector3 focus;
        GetFocusPoint(focus, nullptr);
        StartParticleEffect(kDeathEffect, focus);
        Anim("Muerte", false);
        ReleaseAllGrabs();
        m_burnTimer = 0;
        SetParticleSystemActive(m_burnEffect, false, false);
        m_gliding = false;
        m_deathAnnounced = false;
        m_lastDeathStep = -1;
        if (CComponentPhysic* physic = GetPhysic())
        {
            physic->SetLinearVelocity({}, {});
            physic->SetEnabled(false);
        }
        m_velocity = {};
        m_impulse = {};
        if (m_world) m_world->SetEntitiesFrozen(true);
        break;
    }
    default: break;
    }
}

bool CCorvane::IsInControl() const
{
    // The hit, burn, dash and death states take control away; every other state accepts orders.
    switch (m_corvaneState)
    {
    case CORVANE_ATTACKING:
    case CORVANE_IMPACTO_DAMAGE:
    case CORVANE_IMPACTO_SUELO:
    case CORVANE_IMPACTO_SATIRO:
    case CORVANE_HERIDO_ARENAS:
    case CORVANE_EVASION:
    case CORVANE_DYING:
    case CORVANE_DEATH: return false;
    default: return true;
    }
}

bool CCorvane::UpdatesWhileFrozen() const
{
    return m_corvaneState == CORVANE_DYING;
}

void CCorvane::Anim(const char* node, bool unlessCurrent)
{
    // m_animation records the request even when every model skips it.
    m_animation = node;
    for (size_t i = 0; i < m_models.size(); ++i)
    {
        if (int32_t(i) == m_evasionModel || !m_models[i].graph) continue;
        // With unlessCurrent, a model already playing the node is left alone, so its animation
        // does not restart.
        if (unlessCurrent && m_models[i].graph->IsPlaying(node)) continue;
        m_models[i].graph->RequestNode(node);
    }
}

bool CCorvane::IsAnimPlaying(const char* node) const
{
    for (size_t i = 0; i < m_models.size(); ++i)
        if (int32_t(i) != m_evasionModel && m_models[i].graph && m_models[i].graph->IsPlaying(node)) return true;
    return false;
}

// --- Orders -----------------------------------------------------------------------

void CCorvane::Jump()
{
    // A flap sound plays on every accepted call, even when the flap limit turns the flap away
    // below. On the first flap there is a one-in-two chance of a voice: a pick of 0 or 1 plays a
    // hop variant, and 2 or 3 plays evasion variant 0 or 1.
    if (!IsInControl()) return;
    if (m_windAreaId != 0) m_jumpWindAreaId = m_windAreaId;
    m_sounds.PlayOneOf(m_sndFlap, 3, 0.5f);
    if (m_flaps == 0 && m_sounds.Uniform01() < 0.5f)
    {
        const int32_t voice = m_sounds.Pick(4);
        m_sounds.Play(voice < 2 ? m_sndHop + voice : m_sndEvasion + voice - 2, 1.0f);
    }
    // Past four flaps while gliding, the call stops after the sound, before any animation.
    if (m_flaps > 4 && m_gliding) return;
    const bool onFloor = IsOnFloor();
    const int32_t flap = m_flaps + 1;
    // The flap-4 test comes before kFullFlaps. With m_flaps 3 in the air, flap is 4 and "Volar2"
    // plays whatever kFullFlaps is.
    Anim(onFloor ? "Saltar" : flap == 4 ? "Volar2" : flap >= kFullFlaps ? "VolarCansado" : "Volar", false);
    // At the limit in the air, the animation still plays but no new flap starts.
    if (m_flaps >= kMaxFlaps && !onFloor) return;
    m_flapFallingFast = m_velocity.y <= -12.0f;
    // In the default state a downward speed is cancelled, so the flap starts from level.
    if (m_corvaneState == CORVANE_DEFAULT && m_velocity.y < 0) m_velocity.y = 0;
    if (onFloor)
    {
        // A floor jump keeps up to 5.5 (6.0 with glide asked for) of her horizontal speed. For
        // example, x velocity -7 gives 5.5. A floor jump also counts as the first flap.
        m_jumpXSpeed = std::min(std::fabs(m_velocity.x), m_glideRequested ? 6.0f : 5.5f);
        m_flaps = 1;
        m_glideRequested = false;
    }
    else
    {
        m_jumpXSpeed = m_gliding ? 6.0f : 5.5f;
        if (m_gliding) m_glideTimer = 0;
        ++m_flaps;
    }
    SetCorvaneState(CORVANE_FLAPPING);
    // The time since the last jump is kept before the timer restarts.
    m_timeBetweenFlaps = m_jumpTimer;
    m_jumpTimer = 0;
    m_jumpedThisStep = true;
}

void CCorvane::SetGlide(bool on)
{
    // During a scene, glide orders are ignored.
    if (m_sequenceControl) return;
    m_glideRequested = on;
    if (!on) m_gliding = false;
}

void CCorvane::SetDesiredMovement(float movement)
{
    // A non-finite input becomes 0 and the rest is clamped. For example, 1.7 becomes 1.
    m_desiredMovement = std::isfinite(movement) ? std::clamp(movement, -1.0f, 1.0f) : 0.0f;
}

void CCorvane::Evade()
{
    // The evasion animation and sounds play only while something holds her. Every grab is released
    // either way, which makes each holder explode.
    if (GetHolderCount() > 0)
    {
        Anim("Evasion", false);
        m_sounds.PlayOneOf(m_sndEvasion, 2, 1.0f);
        m_sounds.Play(m_sndDash, 0.5f);
        if (m_corvaneState == CORVANE_DEFAULT && m_velocity.y < 0) m_velocity.y = 0;
        SetCorvaneState(CORVANE_EVASION);
    }
    ReleaseAllGrabs();
}

void CCorvane::Push(float strength, SVector3 direction, bool keepImpulse)
{
    if (!std::isfinite(strength)) return;
    // With keepImpulse the push adds to the pending impulse; otherwise it replaces it. For
    // example, strength 5 along (0, 1, 0) gives (0, 5, 0).
    m_impulse = (keepImpulse ? m_impulse : SVector3()) + direction * strength;
}

void CCorvane::TakeDamage(int32_t amount, bool react, CEntity* source)
{
    // During a scene she only cries out and loses no health.
    if (m_sequenceControl)
    {
        m_sounds.PlayOneOf(m_sndHurt, 3, 1.0f);
        return;
    }
    if (amount <= 0 || m_corvaneState == CORVANE_DYING || m_corvaneState == CORVANE_DEATH) return;
    // Protection shields her from everything but a kill: a spike touched on
    // every step would otherwise take a point per step.
    const bool wasProtected = m_damageReceived;
    // While m_damageReceived is set, any amount below kKillDamage is ignored. For example, a
    // 1-point spike hit after a first hit takes nothing. Restart clears the flag.
    if (wasProtected && amount < kKillDamage) return;
    // Health is clamped at 0. An amount at or above her health always leads to CORVANE_DYING and
    // the death sound instead of a reaction.
    m_health = std::max(0, m_health - amount);
    if (!wasProtected && m_health > 0) m_sounds.PlayOneOf(m_sndHurt, 3, 1.0f);
    m_damageReceived = true;
    m_damageTimer = 0;
    if (m_health == 0)
    {
        SetCorvaneState(CORVANE_DYING);
        m_sounds.PlayOneOf(m_sndDeath, 2, 1.0f);
        return;
    }
    if (react)
        SetCorvaneState(source && source->GetType() == kSatyrType ? CORVANE_IMPACTO_SATIRO : CORVANE_IMPACTO_DAMAGE);
}

void CCorvane::Burn()
{
    // A burn is not restarted while one runs or while she dies.
    if (m_corvaneState == CORVANE_HERIDO_ARENAS || m_corvaneState == CORVANE_DYING || m_corvaneState == CORVANE_DEATH)
        return;
    SetCorvaneState(CORVANE_HERIDO_ARENAS);
    m_sounds.Play(m_sndSandBurn, 1.3f);
    m_burnTimer = 0.3f;
    SetParticleSystemActive(m_burnEffect, true, true);
    m_velocity = {};
    m_impulse = {};
    // Damage comes after the state change with react false, so a burn that kills ends in
    // CORVANE_DYING, not the burn state. Protection reduces the burn to a cry.
    if (m_damageReceived)
        m_sounds.PlayOneOf(m_sndHurt, 3, 1.0f);
    else
        TakeDamage(1, false, nullptr);
    // The upward push replaces any impulse left.
    Push(5.0f, Math::V3(0, 1, 0), false);
}

void CCorvane::OnSandVolume()
{
    Burn();
}

void CCorvane::OnDamageVolume(int32_t volumeId)
{
    SVector3 focus;
    GetFocusPoint(focus, nullptr);
    const SVolumeRecord* volume = m_world ? m_world->GetVolume(volumeId) : nullptr;
    // Standing above the volume's centre counts as touching its surface and burns her. Below it,
    // or when the volume is unknown, she takes 1 point with a hit reaction.
    if (volume && focus.y > volume->box.center.y)
        Burn();
    else
        TakeDamage(1, true, nullptr);
}

void CCorvane::OnDeathVolume()
{
    // kKillDamage is not below kKillDamage, so a death volume gets past protection.
    TakeDamage(kKillDamage, false, nullptr);
}

void CCorvane::OnWind(bool inWind)
{
    m_inBlowerWind = inWind;
}

void CCorvane::Restart()
{
    // The first steps undo what the dying state did: re-enable the body and unfreeze the world.
    // The jump to the checkpoint then also clears every speed.
    ResetModelsColour();
    CComponentPhysic* physic = GetPhysic();
    if (physic) physic->SetEnabled(true);
    if (m_world) m_world->SetEntitiesFrozen(false);
    m_damageReceived = false;
    m_damageTimer = 0;
    SetPosition(m_respawnPosition, true);
    m_glideRequested = false;
    m_gliding = false;
    m_desiredMovement = 0;
    m_health = kMaxHealth;
    m_fatigue = kFatigueFull;
    m_flaps = 0;
    m_flyForceY = 0;
    m_burnTimer = 0;
    ClearWindRide();
    m_inBlowerWind = false;
    m_fallStartY = m_position.y;
    SetCorvaneState(CORVANE_DEFAULT);
    Anim("PlanearSimple", false);
    UpdateVisuals(0.1f);
    m_sequenceControl = false;
    ReleaseAllGrabs();
    m_deathAnnounced = false;
    if (!m_world) return;
    // The active set is refreshed and the event is sent last, so receivers of CORVANE_RESTART find
    // her already back at full health at the checkpoint.
    m_world->RefreshActiveSet();
    // A whole culling period at once: the volumes around the checkpoint are
    // in the world before she first touches the ground there.
    if (Physics::CCollisionVolumeManager* volumes = m_world->GetCollisionVolumes())
        volumes->Advance(Physics::CCollisionVolumeManager::kCullInterval);
    SWorldEvent event;
    event.name = "CORVANE_RESTART";
    event.senderId = m_id;
    m_world->BroadcastEvent(event);
}

void CCorvane::ReceivePower()
{
    Anim("Blessed", false);
    SetCorvaneState(CORVANE_RECIBIR_PODER);
    SVector3 focus;
    GetFocusPoint(focus, nullptr);
    StartParticleEffect(kBlessedEffect, focus + Math::V3(0, 2, 0));
    m_sounds.Play(m_sndPower, 1.0f);
}

void CCorvane::PlayFinalAnimation()
{
    Anim("AnimFinal", false);
    SetCorvaneState(CORVANE_ANIMFINAL);
}

void CCorvane::BeginSequenceControl()
{
    m_desiredMovement = 0;
    m_glideRequested = false;
    m_gliding = false;
    m_sequenceControl = true;
}

void CCorvane::EndSequenceControl()
{
    m_sequenceControl = false;
    // A scene that ends while she dies must not stand her up again.
    if (m_corvaneState == CORVANE_DYING || m_corvaneState == CORVANE_DEATH) return;
    SetCorvaneState(CORVANE_DEFAULT);
}

// --- Grab slots -------------------------------------------------------------------

int32_t CCorvane::GetFreeGrabSlotCount() const
{
    return int32_t(std::count_if(std::begin(m_grabSlots), std::end(m_grabSlots),
                                 [](const SGrabSlot& s) { return s.state == GRAB_FREE; }));
}

int32_t CCorvane::ReserveGrabSlot(int32_t holderId)
{
    // Slots are taken in slot order. The result is -1 when none is free.
    for (int32_t i = 0; i < kGrabSlotCount; ++i)
        if (m_grabSlots[i].state == GRAB_FREE)
        {
            m_grabSlots[i].state = GRAB_RESERVED;
            m_grabSlots[i].holderId = holderId;
            return i;
        }
    return -1;
}

bool CCorvane::HoldGrabSlot(int32_t index, int32_t holderId)
{
    // Grabbing takes two steps, reserve then hold, and a slot that was not reserved cannot be
    // held. The grab timer restarts only when the first holder takes hold.
    if (index < 0 || index >= kGrabSlotCount || m_grabSlots[index].state != GRAB_RESERVED) return false;
    if (GetHolderCount() == 0) m_grabTimer = 0;
    m_grabSlots[index].state = GRAB_HOLDING;
    m_grabSlots[index].holderId = holderId;
    return true;
}

SVector3 CCorvane::GetGrabSlotOffset(int32_t index) const
{
    return index >= 0 && index < kGrabSlotCount ? m_grabSlots[index].offset : SVector3();
}

int32_t CCorvane::GetGrabSlotState(int32_t index) const
{
    // An index out of range reads as free.
    return index >= 0 && index < kGrabSlotCount ? m_grabSlots[index].state : GRAB_FREE;
}

void CCorvane::FreeGrabSlot(int32_t index)
{
    if (index < 0 || index >= kGrabSlotCount) return;
    m_grabSlots[index].state = GRAB_FREE;
    m_grabSlots[index].holderId = 0;
}

void CCorvane::ReleaseAllGrabs()
{
    // The slots are emptied before any holder goes off: an exploding holder
    // may free its slot (or reserve one) from inside Explode.
    int32_t holders[kGrabSlotCount];
    int32_t count = 0;
    for (SGrabSlot& slot : m_grabSlots)
    {
        // Only slots with a non-zero holder are collected for exploding.
        if (slot.state != GRAB_FREE && slot.holderId != 0) holders[count++] = slot.holderId;
        slot.state = GRAB_FREE;
        slot.holderId = 0;
    }
    m_grabTimer = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        CEntity* holder = m_world ? m_world->FindEntityById(holders[i]) : nullptr;
        // Holders are looked up by id after the slots are emptied. Ones that are gone, or that are
        // not grabbers, are skipped.
        if (auto* grabber = dynamic_cast<IGrabber*>(holder)) grabber->Explode();
    }
}

int32_t CCorvane::GetHolderCount() const
{
    return int32_t(std::count_if(std::begin(m_grabSlots), std::end(m_grabSlots),
                                 [](const SGrabSlot& s) { return s.state == GRAB_HOLDING; }));
}

void CCorvane::SetWindRide(int32_t blowerId, int32_t node)
{
    m_windRideId = blowerId;
    m_lastWindNode = node;
}

void CCorvane::ClearWindRide()
{
    m_windRideId = 0;
    m_lastWindNode = 0;
}

// --- Treasures ----------------------------------------------------------------------

int32_t CCorvane::GetTreasures() const
{
    // Treasures with a save bit are counted from the mask; those without one come from
    // m_otherTreasures.
    return CSaveManager::CountTreasures(m_treasureMask) + m_otherTreasures;
}

void CCorvane::PickUp(CEntity& powerUp)
{
    if (!powerUp.IsReady()) return;
    // A power-up rises for a while after it was taken and may be touched on
    // each of those steps: it counts once.
    const int32_t id = powerUp.GetId();
    // An id already collected returns here, so OnTouchedByPlayer also runs only once per power-up.
    if (std::find(m_collected.begin(), m_collected.end(), id) != m_collected.end()) return;
    m_collected.push_back(id);
    if (auto* pickUp = dynamic_cast<IPickUp*>(&powerUp))
    {
        if (pickUp->GetKind() == IPickUp::KIND_TREASURE)
        {
            const int32_t number = pickUp->GetTreasureId();
            const uint32_t bit = CSaveManager::TreasureBit(number);
            // A treasure number with no bit (0) counts in m_otherTreasures. The save manager is
            // still called, with that zero bit.
            if (bit)
                m_treasureMask |= bit;
            else
                ++m_otherTreasures;
            if (CSaveManager* saves = TService<CSaveManager>::Get()) saves->AddTreasures(bit);
            m_sounds.Play(m_sndTreasure, 1.0f);
            // A silent treasure still counts and plays its sound but sends no TESORO_TAKEN.
            if (!pickUp->IsSilent() && m_world)
            {
                SWorldEvent event;
                event.name = "TESORO_TAKEN";
                event.senderId = m_id;
                event.intParam = number;
                m_world->BroadcastEvent(event);
            }
        }
        else if (pickUp->GetKind() == IPickUp::KIND_HEALTH)
        {
            // Health pick-ups stop at kHealthCap.
            m_health = std::min(m_health + 1, kHealthCap);
            m_sounds.Play(m_sndHealth, 1.0f);
        }
    }
    // Reached for every ready, first-time power-up, including ones that are not IPickUp.
    powerUp.OnTouchedByPlayer(this);
}

// --- Events ---------------------------------------------------------------------------

bool CCorvane::OnWorldEvent(const SWorldEvent& event)
{
    // IMPACT_TOP kills only while she stands on the floor and is not protected.
    if (event.name == "IMPACT_TOP" && IsOnFloor() && !m_damageReceived) TakeDamage(kKillDamage, false, nullptr);
    if (event.name == kEventRemEntity && event.senderId != 0)
    {
        // When an entity leaves the world, the slots it held and a wind ride on it are dropped, so
        // no id of a removed entity stays behind.
        for (int32_t i = 0; i < kGrabSlotCount; ++i)
            if (m_grabSlots[i].holderId == event.senderId) FreeGrabSlot(i);
        if (m_windRideId == event.senderId) ClearWindRide();
    }
    return CEntity::OnWorldEvent(event);
}

void CCorvane::OnAnimEvent(const Engine::AnimEvent& event)
{
    // Only audio-group events count. Left steps pick from step variants 0–1 and right steps from
    // 2–3.
    if (!(event.group & Engine::ANIM_GROUP_AUDIO)) return;
    if (event.type == Engine::STEP_LEFT) m_sounds.PlayOneOf(m_sndStep, 2, 0.2f);
    if (event.type == Engine::STEP_RIGHT) m_sounds.PlayOneOf(m_sndStep + 2, 2, 0.2f);
}

void CCorvane::DebugPrint(std::string& text)
{
    CEntity::DebugPrint(text);
    // Each line must fit 256 bytes; snprintf cuts a longer one short.
    char line[256];
    std::snprintf(line, sizeof line, "FATIGA: %.2f - Aleteos: %d - TESOROS: %d \n", double(m_fatigue), m_flaps,
                  GetTreasures());
    text += line;
    std::snprintf(line, sizeof line, "DamRcvd: %s - DamTimer: %.2f - CorvaneState: %s - JumpTimer: %.2f\n",
                  m_damageReceived ? "TRUE" : "FALSE", double(m_damageTimer), GetCorvaneStateName(m_corvaneState),
                  double(m_jumpTimer));
    text += line;
    std::snprintf(line, sizeof line, "DesiredXMov: %.2f FlyForceY: %.2f - VientoRideID %d LastVientoNode %d\n",
                  double(m_desiredMovement), double(m_flyForceY), m_windRideId, m_lastWindNode);
    text += line;
    std::snprintf(line, sizeof line, "Standing: %d - PlaneoTimer: %.1f FallStartY: %.1f\n", int(IsOnFloor()),
                  double(m_glideTimer), double(m_fallStartY));
    text += line;
    Physics::CPhysicsWorld* physics = m_world ? m_world->GetPhysicsWorld() : nullptr;
    // Without a world or physics world, both counts print as 0.
    std::snprintf(line, sizeof line, "NUM OBJ: %d NUM ConST: %d\n", physics ? physics->GetNumBodiesInWorld() : 0,
                  physics ? physics->GetNumConstraintsInWorld() : 0);
    text += line;
}
