/*
 * Drives the engine camera from game-side state. Each update takes the attached world's level data
 * once it has loaded, and builds a goal from the followed entity's focus point (or a fixed point)
 * plus a horizontal look-ahead. That goal becomes a tilted offset at the level's distance, clamped
 * to volume limits, and each axis eases towards it. The world is held by raw pointer and the
 * target only by id, resolved again on every use. Until Init has made the engine camera,
 * PlaceCamera, Activate and ApplyLens do nothing. Shake adds a fading roll on top of the tilt and
 * restores the unshaken rotation when it ends.
 */
#include "game/player/GameCamera.h"

#include "audio/AudioContext.h"
#include "audio/AudioManager.h"
#include "audio/SoundFX.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/scene/Camera.h"
#include "engine/scene/IDbgDraw.h"
#include "game/components/ComponentPhysic.h"
#include "game/entities/Entity.h"
#include "game/world/World.h"

#include <cmath>
#include <cstring>
#include <new>

using Math::SQuat;
using Math::SVector3;
using Math::V3;

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kShakeSoundPriority = 10;

bool Finite(const SVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The share of the way to the goal one step covers. A time constant at or
// below the step (zero, negative or NaN included) would overshoot and swing
// ever wider: the axis lands on its goal instead.
float SmoothingFactor(float dt, float smoothing)
{
    // NaN fails every comparison, so a NaN step also lands here. Example: dt 0.016 with smoothing
    // 0.15 gives about 0.107 of the remaining distance, while smoothing 0.01 returns 1.
    if (!(dt > 0)) return 0;
    if (!(smoothing > dt)) return 1;
    return dt / smoothing;
}

// Limits may come the wrong way round from a level: never a reversed clamp.
float ClampTo(float v, float low, float high)
{
    // Example of reversed limits: low 5, high 2, v 3 gives fmin 2, then fmax 5, so the result is
    // the low limit for every v. A NaN v yields high, because fmin ignores the NaN.
    return std::fmax(low, std::fmin(high, v));
}

bool Contains(const SCameraVolume& volume, const SVector3& p, float tolerance)
{
    // The tolerance widens each half-extent, so a point lying exactly on a face counts as inside.
    return std::fabs(p.x - volume.centre.x) <= volume.halfExtents.x + tolerance &&
           std::fabs(p.y - volume.centre.y) <= volume.halfExtents.y + tolerance &&
           std::fabs(p.z - volume.centre.z) <= volume.halfExtents.z + tolerance;
}

bool SameVolumes(const std::vector<SCameraVolume>& a, const std::vector<SCameraVolume>& b)
{
    // Compares the raw bytes of the elements, so the vectors count as equal only when every
    // volume's storage matches.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

Audio::CSoundFXManager* Sounds()
{
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    // Null when no audio manager exists; callers then skip acquiring, releasing or playing sounds.
    return audio ? audio->GetSoundFXManager() : nullptr;
}

const CComponentPhysic* BodyOf(const CEntity& entity)
{
    const auto* physic = dynamic_cast<const CComponentPhysic*>(entity.GetComponent(COMPONENT_PHYSIC));
    // Only a physics component whose body has been created counts, so callers fall back to the
    // entity's own velocity otherwise.
    return physic && physic->GetBody().IsCreated() ? physic : nullptr;
}

void DrawBox(Engine::IDbgDraw& draw, const SCameraVolume& volume, const Engine::SColor& colour)
{
    const SVector3 lo = volume.centre - volume.halfExtents;
    const SVector3 hi = volume.centre + volume.halfExtents;
    // Bit 0 picks the high X, bit 1 the high Y and bit 2 the high Z of the eight corners.
    auto corner = [&](int i) { return V3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
    // Each edge joins two corners that differ in one bit.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) draw.DrawLine3D(corner(i), corner(i | bit), colour);
}
} // namespace

CGameCamera::CGameCamera(CWorld* world)
{
    // The rotation is set before Attach so that a world given here sees a camera with its resting
    // tilt. A null world makes Attach return at once.
    m_rotation = TiltRotation();
    Attach(world);
}

CGameCamera::~CGameCamera()
{
    // Release must come first: it reads m_world to hand the world's engine camera back, and Detach
    // clears that pointer.
    Release();
    Detach();
}

SQuat CGameCamera::TiltRotation()
{
    // A roll about the X axis by kTilt radians.
    return Math::QuatFromAxisAngle(V3(1, 0, 0), kTilt);
}

bool CGameCamera::Init()
{
    return Init(Engine::GetEngine());
}

bool CGameCamera::Init(Engine::CEngine* engine)
{
    // Re-initialising first drops the previous camera, nodes and sound, and takes the camera off
    // the world if it was the world's current one.
    Release();
    m_camera = TRefPtr<Engine::CCamera>::Adopt(new (std::nothrow) Engine::CCamera(engine));
    if (!m_camera) return false;
    m_camera->SetFov(kFovDegrees * kPi / 180.0f);
    // The engine camera's own clip planes are kept so that ApplyLens can return to them when a
    // level gives none or gives unusable ones.
    m_ownNear = m_camera->GetNear();
    m_ownFar = m_camera->GetFar();
    // A level already loaded lends the new camera its lens.
    m_levelTaken = false;
    // A failed node allocation leaves the follow node null without failing Init; every use checks
    // it.
    m_followNode = TRefPtr<Engine::CEngineNode>::Adopt(new (std::nothrow) Engine::CEngineNode(engine));
    if (Audio::CSoundFXManager* sounds = Sounds()) m_shakeSound = sounds->Acquire(kShakeSound);
    m_rotation = TiltRotation();
    PlaceCamera();
    if (m_world)
    {
        m_world->SetCamera(m_camera.Get());
        TakeWorldLevel();
    }
    return true;
}

void CGameCamera::Release()
{
    // The world's camera is cleared only when it is still this one, so a camera installed by
    // someone else is left alone.
    if (m_world && m_camera && m_world->GetCamera() == m_camera.Get()) m_world->SetCamera(nullptr);
    m_markerNode.Reset();
    m_followNode.Reset();
    m_camera.Reset();
    ReleaseShakeSound();
    // Dropping the shake without restoring rotationBefore is acceptable here because Init sets the
    // tilt again.
    m_shake = SShake();
}

void CGameCamera::ReleaseShakeSound()
{
    if (m_shakeSound == -1) return;
    if (Audio::CSoundFXManager* sounds = Sounds()) sounds->Release(m_shakeSound);
    m_shakeSound = -1;
}

void CGameCamera::Attach(CWorld* world)
{
    // Re-attaching the same world would otherwise clear the target id and the taken level through
    // Detach.
    if (world == m_world) return;
    Detach();
    m_world = world;
    if (!m_world) return;
    m_levelTaken = false;
    if (m_camera) m_world->SetCamera(m_camera.Get());
    SGameHooks hooks = m_world->GetGameHooks();
    // The hook is claimed only when free, so an existing level camera in the world keeps driving.
    if (!hooks.camera)
    {
        hooks.camera = this;
        m_world->SetGameHooks(hooks);
    }
    // If the world is still loading this returns early, and Update or GetGoal takes the level
    // later.
    TakeWorldLevel();
}

void CGameCamera::Detach()
{
    if (!m_world) return;
    if (m_camera && m_world->GetCamera() == m_camera.Get()) m_world->SetCamera(nullptr);
    SGameHooks hooks = m_world->GetGameHooks();
    if (hooks.camera == this)
    {
        hooks.camera = nullptr;
        m_world->SetGameHooks(hooks);
    }
    m_world = nullptr;
    // The target lived in that world; an id of it means nothing in the next.
    m_targetId = 0;
    m_levelTaken = false;
    m_takenVolumes.clear();
    m_takenLevel.clear();
}

void CGameCamera::SetTarget(CEntity* target)
{
    m_targetId = target ? target->GetId() : 0;
}

CEntity* CGameCamera::GetTarget() const
{
    return ResolveTarget();
}

CEntity* CGameCamera::ResolveTarget() const
{
    if (!m_world || m_targetId == 0) return nullptr;
    CEntity* player = m_world->GetPlayerCharacter();
    // The player is checked before the id lookup because it is the usual target.
    if (player && player->GetId() == m_targetId) return player;
    return m_world->FindEntityById(m_targetId);
}

void CGameCamera::SetFixedMode(const SVector3& point)
{
    m_fixedPoint = point;
    m_mode = MODE_FIXED;
}

void CGameCamera::SetMarkerNode(Engine::CEngineNode* node)
{
    m_markerNode = TRefPtr<Engine::CEngineNode>::Acquire(node);
}

void CGameCamera::SetPosition(const SVector3& position)
{
    m_position = position;
    PlaceCamera();
}

void CGameCamera::ResetLimits()
{
    m_min = {-kLimit, -kLimit};
    m_max = {kLimit, kLimit};
    m_distanceMultiplier = 1.0f;
}

// A level loads into the attached world after the camera attached to it (or
// a world is reloaded): its volumes and lens are taken once the load is over.
void CGameCamera::TakeWorldLevel()
{
    if (!m_world || m_world->IsLoading()) return;
    const std::vector<SCameraVolume>& volumes = m_world->GetCameraVolumes();
    // Same level name and byte-equal volumes means nothing changed. Otherwise m_volumes is
    // replaced outright, which drops volumes added with AddCameraVolume.
    if (m_levelTaken && m_world->GetLevelName() == m_takenLevel && SameVolumes(volumes, m_takenVolumes)) return;
    m_takenVolumes = volumes;
    m_takenLevel = m_world->GetLevelName();
    m_volumes = volumes;
    m_levelTaken = true;
    // Limits are reset before new volumes can apply, so limits from the previous level never carry
    // over.
    ResetLimits();
    ApplyLens(m_world->GetEnvironment());
}

void CGameCamera::ApplyLens(const SLevelEnvironment& environment)
{
    if (!m_camera) return;
    float fov = kFovDegrees, nearClip = m_ownNear, farClip = m_ownFar;
    // The range is exclusive; a NaN value fails both comparisons and keeps kFovDegrees.
    if (environment.hasFov && environment.fov > 0 && environment.fov < 180) fov = environment.fov;
    if (environment.hasNearClip && environment.nearClip > 0 && std::isfinite(environment.nearClip))
        nearClip = environment.nearClip;
    if (environment.hasFarClip && environment.farClip > 0 && std::isfinite(environment.farClip))
        farClip = environment.farClip;
    // A far plane at or before the near one leaves no depth range.
    if (!(farClip > nearClip))
    {
        nearClip = m_ownNear;
        farClip = m_ownFar;
    }
    m_camera->SetFov(fov * kPi / 180.0f);
    m_camera->SetNear(nearClip);
    m_camera->SetFar(farClip);
}

void CGameCamera::ApplyVolumes(const SVector3& point)
{
    for (const SCameraVolume& volume : m_volumes)
        if (Contains(volume, point, kVolumeTolerance))
        {
            m_min = {volume.minX, volume.minY};
            m_max = {volume.maxX, volume.maxY};
            // A factor at or below zero would put the camera on or behind
            // the play plane.
            m_distanceMultiplier = volume.distMult > 0 && std::isfinite(volume.distMult) ? volume.distMult : 1.0f;
            return;
        }
}

SVector3 CGameCamera::ClampToLimits(SVector3 p) const
{
    p.x = ClampTo(p.x, m_min.x, m_max.x);
    p.y = ClampTo(p.y, m_min.y, m_max.y);
    // The lock is applied after the clamp, so a locked X may lie outside the limits. A non-finite
    // locked X is ignored. Z is never clamped.
    if (m_xLock && std::isfinite(m_lockedX)) p.x = m_lockedX;
    return p;
}

SVector3 CGameCamera::TargetVelocity(const CEntity& target) const
{
    const CComponentPhysic* physic = BodyOf(target);
    const SVector3 v = physic ? physic->GetBody().GetLinearVelocity() : target.GetVelocity();
    // A non-finite velocity becomes a default vector, so the look-ahead cannot turn NaN.
    return Finite(v) ? v : SVector3();
}

SVector3 CGameCamera::BasePoint() const
{
    if (m_mode == MODE_FIXED) return m_fixedPoint;
    SVector3 focus;
    if (m_mode == MODE_FOLLOW)
        if (const CEntity* target = ResolveTarget()) target->GetFocusPoint(focus, nullptr);
    return focus;
}

SVector3 CGameCamera::GetLookPoint(float dt)
{
    if (m_mode == MODE_FIXED) return m_fixedPoint;
    const CEntity* target = m_mode == MODE_FOLLOW ? ResolveTarget() : nullptr;
    if (!target) return SVector3();
    SVector3 focus;
    target->GetFocusPoint(focus, nullptr);
    const float vx = TargetVelocity(*target).x;
    const float step = dt > 0 && std::isfinite(dt) ? kLookAheadRate * dt : 0.0f;
    // The look-ahead only grows towards a velocity that exceeds it, and holds otherwise. Example:
    // vx 5, dt 0.5 and rate 4 take it from 0 to 2, then to min(4, 3) = 3. With vx 1 and a
    // look-ahead of 2, it stays at 2.
    if (vx > 0 && vx > m_lookAhead)
        m_lookAhead = std::fmin(m_lookAhead + step, kLookAheadMax);
    else if (vx < 0 && vx < m_lookAhead)
        m_lookAhead = std::fmax(m_lookAhead - step, -kLookAheadMax);
    // Looking into a wall she is pressed against shows only the wall.
    if (const CComponentPhysic* physic = BodyOf(*target))
    {
        const Physics::CPhysicBody& body = physic->GetBody();
        if ((m_lookAhead > 0 && body.Touches(Physics::SIDE_RIGHT)) ||
            (m_lookAhead < 0 && body.Touches(Physics::SIDE_LEFT)))
            m_lookAhead = 0;
    }
    return focus + V3(m_lookAhead, 0, 0);
}

SVector3 CGameCamera::GetGoal(float dt)
{
    const SVector3 base = BasePoint();
    SVector3 look = GetLookPoint(dt);
    // Moves 30 percent of the way from the look point to the blend point.
    if (m_blend) look = look + (m_blendPoint - look) * kBlendPull;
    m_lastLookPoint = look;
    // Taking the level here, before ApplyVolumes, lets a level that finished loading since the
    // last call limit this goal.
    TakeWorldLevel();
    if (m_volumesEnabled) ApplyVolumes(base);
    const SVector3 straight = V3(look.x, look.y, -(m_baseDistance * m_distanceMultiplier));
    // The offset from the base is rotated by the tilt about the base point, which then stays
    // fixed. Example: with base and look both at the origin and distance 20 with factor 1, the
    // straight offset (0, 0, -20) is tilted by 0.17 radians.
    const SVector3 goal = base + Math::Rotate(TiltRotation(), straight - base);
    m_lastGoal = ClampToLimits(goal);
    return m_lastGoal;
}

void CGameCamera::Update(float dt)
{
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    TakeWorldLevel();
    if (m_mode == MODE_FOLLOW || m_mode == MODE_FIXED)
    {
        const SVector3 goal = GetGoal(dt);
        // Each axis has its own time constant, so the default smoothing makes X settle fastest and
        // Y slowest.
        m_position.x += (goal.x - m_position.x) * SmoothingFactor(dt, m_smoothing.x);
        m_position.y += (goal.y - m_position.y) * SmoothingFactor(dt, m_smoothing.y);
        m_position.z += (goal.z - m_position.z) * SmoothingFactor(dt, m_smoothing.z);
        m_rotation = TiltRotation();
        // The node covers a fixed 1/15 of the gap per update whatever dt is, and only when time
        // advanced.
        if (m_followNode && m_followNodeEnabled && dt > 0)
        {
            const SVector3 at = m_followNode->GetLocalTransform().position;
            m_followNode->SetPosition(at + (goal + m_followNodeOffset - at) * kFollowNodeRate);
        }
    }
    // Idle and none modes still shake and push the current position to the engine camera.
    UpdateShake(dt);
    PlaceCamera();
    if (m_camera) m_camera->Update(dt);
    if (m_followNode) m_followNode->Update(dt);
}

void CGameCamera::Activate()
{
    if (!m_camera) return;
    PlaceCamera();
    m_camera->Activate();
}

void CGameCamera::UpdateShake(float dt)
{
    if (!m_shake.active) return;
    m_shake.clock += dt;
    // A zero or negative length ends the shake on its first update.
    if (m_shake.clock >= m_shake.length)
    {
        m_rotation = m_shake.rotationBefore;
        m_shake.active = false;
        m_shake.angle = 0;
        return;
    }
    std::uniform_real_distribution<float> spread(0.0f, 2.0f);
    const float r = spread(m_random);
    const float fade = 1.0f - m_shake.clock / m_shake.length;
    // r is drawn anew each update, so the phase jitters. The fade is linear: at a quarter of the
    // length the roll is scaled by 0.75.
    m_shake.angle = std::sin(m_shake.clock * 2.0f * kPi * m_shake.frequency * r) * m_shake.amplitude * fade;
    m_rotation = m_shake.rotationBefore * Math::QuatFromAxisAngle(V3(0, 0, 1), m_shake.angle);
}

void CGameCamera::Shake(float length, float amount, float frequency, const SVector3* centre, bool sound)
{
    SVector3 c;
    if (centre)
        c = *centre;
    else if (const CEntity* target = ResolveTarget())
        target->GetFocusPoint(c, nullptr);
    // Example: amount 2 with the camera 20 units from the centre gives about 0.1 radians. The
    // 0.001 keeps a zero distance from dividing by zero.
    const float amplitude = amount / (Math::Length(m_position - c) + 0.001f);
    if (!std::isfinite(length) || !std::isfinite(amplitude) || !std::isfinite(frequency)) return;
    // A shake that takes over from a running one must still end on the
    // unshaken view.
    const SQuat before = m_shake.active ? m_shake.rotationBefore : m_rotation;
    m_shake = SShake();
    m_shake.active = true;
    m_shake.length = length;
    m_shake.amplitude = amplitude;
    m_shake.frequency = frequency;
    m_shake.rotationBefore = before;
    // Without a sound or an acquired sound the shake still runs; only the playback is skipped.
    if (!sound || m_shakeSound == -1) return;
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    if (audio && audio->GetContext()) audio->GetContext()->PlaySound2D(m_shakeSound, kShakeSoundPriority);
}

void CGameCamera::Snap(bool on)
{
    m_lookAhead = 0;
    if (!on) return;
    // Step 0 keeps the look-ahead, already zeroed, at 0, and the position is set directly rather
    // than eased.
    m_position = GetGoal(0);
    m_rotation = TiltRotation();
    if (m_volumesEnabled) ApplyVolumes(BasePoint());
    m_position = ClampToLimits(m_position);
    // The follow node jumps to its offset at once instead of trailing.
    if (m_followNode) m_followNode->SetPosition(m_position + m_followNodeOffset);
    PlaceCamera();
}

void CGameCamera::PlaceCamera()
{
    if (!m_camera) return;
    m_camera->SetPosition(m_position);
    m_camera->SetRotation(m_rotation);
}

void CGameCamera::DebugDraw()
{
    Engine::IDbgDraw* draw = m_world ? m_world->GetServices().dbgDraw : nullptr;
    // Prefers the world's debug drawer and falls back to the engine's; with neither, nothing is
    // drawn.
    if (!draw)
        if (Engine::CEngine* engine = Engine::GetEngine()) draw = engine->GetDbgDraw();
    DebugDraw(draw);
}

void CGameCamera::DebugDraw(Engine::IDbgDraw* draw)
{
    if (!draw) return;
    const Engine::SColor white = Engine::MakeColor(1, 1, 1, 1);
    const Engine::SColor yellow = Engine::MakeColor(1, 1, 0, 1);
    const Engine::SColor cyan = Engine::MakeColor(0, 1, 1, 1);
    draw->DrawSphere(m_position, 0.5f, white);
    draw->DrawSphere(m_lastGoal, 0.6f, yellow);
    draw->DrawSphere(m_lastLookPoint, 0.6f, cyan);
    draw->DrawLine3D(m_lastGoal, m_lastLookPoint, yellow);
    for (const SCameraVolume& volume : m_volumes)
        DrawBox(*draw, volume, cyan);
    if (m_markerNode)
    {
        const Math::STransform& at = m_markerNode->GetWorldTransform();
        draw->DrawLine3D(at.position, at.position + Math::Rotate(at.rotation, V3(0, 0, 20)), white);
    }
    Engine::DrawTextFormat(draw, V3(20, 50, 0), 1.2f, white, true, "CAM X: %.2f Y: %.2f Z: %.2f", m_position.x,
                           m_position.y, m_position.z);
}
