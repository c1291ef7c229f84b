/*
 * Implements a draggable object as a state machine over m_state: idle, dragged, waiting to return
 * and returning to origin. StartDrag and StopDrag move it between states. While dragged,
 * UpdateDragged steers the entity toward m_dragTo by placing it, setting a kinematic target,
 * setting a velocity or adding an impulse, depending on weight and the kind of body. TakeOverBody
 * removes gravity and caps speed for the drag, saving the old limits for GiveBackBody to restore.
 * A return moves the entity back to m_origin, and FinishReturn may then broadcast an event, play
 * an impact and shake the camera.
 */
#include "game/components/ComponentArrastrable.h"

#include "audio/AudioContext.h"
#include "audio/AudioManager.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundFX.h"
#include "core/defblock/DefBlock.h"
#include "game/components/ComponentBody.h"
#include "game/components/ComponentPhysic.h"
#include "game/entities/Entity.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdio>

namespace
{
// Indexed by state value, so the order must follow the enum. GetStateName bounds the index to this
// range.
const char* const kStateNames[] = {"ARRASTRABLE_NONE", "ARRASTRABLE_IDLE", "ARRASTRABLE_DRAGGED",
                                   "ARRASTRABLE_WAITING_TO_RETURN", "ARRASTRABLE_RETURNING_TO_ORIGIN"};
const char* const kImpactSound = "Sounds/impactrock2.snd";
const char* const kDragSound = "Sounds/mazosube.snd";
constexpr uint32_t kSoundPriority = 5;
constexpr float kSoundFade = 0.1f;
// A return this long or longer shakes the camera fully.
constexpr float kShakeFullLength = 10.0f;

// Limits from a level may come the wrong way round: never a reversed clamp.
float ClampTo(float v, float low, float high)
{
    // This is fmin first, then fmax, so reversed limits pin the value to low rather than
    // misbehaving. With v 5, low 8 and high 2: fmin gives 2, then fmax gives 8.
    return std::fmax(low, std::fmin(high, v));
}

Audio::CSoundFXManager* Sounds()
{
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    // Null when there is no audio manager; every caller checks for it.
    return audio ? audio->GetSoundFXManager() : nullptr;
}
} // namespace

IComponent* MakeComponentArrastrable(CEntity* owner)
{
    return new CComponentArrastrable(owner);
}

const char* CComponentArrastrable::GetStateName(int32_t state)
{
    // Any state outside the table gives a fixed error marker instead of reading past the array.
    return state >= 0 && state <= ARRASTRABLE_RETURNING_TO_ORIGIN ? kStateNames[state] : "xx ERROR xx";
}

CComponentArrastrable::~CComponentArrastrable()
{
    // The looping emitter is stopped before it is released.
    if (m_dragEmitter)
    {
        m_dragEmitter->Stop();
        m_dragEmitter->Release();
    }
    // A sound of -1 was never acquired, so only acquired handles are released.
    if (Audio::CSoundFXManager* sounds = Sounds())
        for (int32_t sound : {m_impactSound, m_dragSound})
            if (sound != -1) sounds->Release(sound);
}

bool CComponentArrastrable::Init()
{
    m_state = ARRASTRABLE_IDLE;
    m_returnFactor = 1.0f;
    // Origin, restore point and previous position all start at the current placement. ReadKeys can
    // replace the origin.
    m_origin = m_restorePosition = m_previous = m_owner->GetPosition();
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    if (Audio::CSoundFXManager* sounds = Sounds())
    {
        m_impactSound = sounds->Acquire(kImpactSound);
        m_dragSound = sounds->Acquire(kDragSound);
    }
    // The drag emitter needs both an audio context and the drag sound. It is created looping but
    // stopped, and SetDragSound starts it.
    if (audio && audio->GetContext() && m_dragSound != -1)
    {
        m_dragEmitter =
            audio->GetContext()->CreateEmitter(m_dragSound, kSoundPriority, Audio::CAudioPlayer::FLAG_LOOP);
        if (m_dragEmitter)
        {
            m_dragEmitter->SetRange(60.0f);
            m_dragEmitter->PlaceAt(m_owner->GetPosition());
            m_dragEmitter->SetVolume(kDragSoundVolume);
            m_dragEmitter->SetState(Audio::CAudioPlayer::STATE_STOPPED);
        }
    }
    return true;
}

void CComponentArrastrable::ReadKeys(const CDefBlock& node)
{
    const float weight = ReadLevelFloat(node, "WEIGHT", 0.0f);
    // A weight of 0 means weightless, which allows the direct position paths in UpdateDragged. Any
    // other value, negatives included, is raised to at least kMinWeight.
    m_weight = weight == 0.0f ? 0.0f : std::fmax(weight, kMinWeight);
    m_returnToOrigin = node.GetInt("RETURN_TO_ORIGIN", 0) != 0;
    // The return speed never drops below kMinReturnSpeed, so a return cannot stall at zero speed.
    m_returnSpeed = std::fmax(ReadLevelFloat(node, "RETURN_SPEED", 1.0f), kMinReturnSpeed);
    m_waitBeforeReturn = std::fmax(0.0f, ReadLevelFloat(node, "WAIT_TIME_BEFORE_RETURN", 0.0f));
    // Limits turn on if USE_LIMITS or any X/Y bound key is present; Z keys alone do not. Once on,
    // missing Z keys leave both Z bounds at 0, which pins the drag target's z to 0.
    m_useLimits = node.HasKey("USE_LIMITS") || node.HasKey("DRAG_MIN_X") || node.HasKey("DRAG_MIN_Y") ||
                  node.HasKey("DRAG_MAX_X") || node.HasKey("DRAG_MAX_Y");
    m_dragMin = Math::V3(ReadLevelFloat(node, "DRAG_MIN_X", 0), ReadLevelFloat(node, "DRAG_MIN_Y", 0),
                         ReadLevelFloat(node, "DRAG_MIN_Z", 0));
    m_dragMax = Math::V3(ReadLevelFloat(node, "DRAG_MAX_X", 0), ReadLevelFloat(node, "DRAG_MAX_Y", 0),
                         ReadLevelFloat(node, "DRAG_MAX_Z", 0));
    m_blockX = node.GetInt("BLOCK_X", 0) != 0;
    m_blockY = node.GetInt("BLOCK_Y", 0) != 0;
    m_returnEndEvent = node.GetString("RETURN_END_EVENT", "");
    m_returnEventMinLength = ReadLevelFloat(node, "RETURN_EVENT_MIN_LENGTH", 0.0f);
    m_shakeOnReturn = node.GetInt("SHAKE_ON_RETURN", 0) != 0;
    m_restoreOnDeath = node.GetInt("RESTORE_ON_DEATH", 0) != 0;
    // Restoring on death relies on the CORVANE_RESTART world event, so the entity must listen for
    // world events.
    if (m_restoreOnDeath) m_owner->ListenToWorldEvents();
    const Math::SVector3 p = m_owner->GetPosition();
    // Each origin axis falls back to the entity's current position when its key is absent.
    m_origin = Math::V3(ReadLevelFloat(node, "ORIGIN_X", p.x), ReadLevelFloat(node, "ORIGIN_Y", p.y),
                        ReadLevelFloat(node, "ORIGIN_Z", p.z));
    m_enabled = node.GetInt("ARRASTRABLE_ENABLED", 1) != 0;
    m_restorePosition = p;
    m_previous = p;
    // Restore resets to this starting enabled state, not to whatever later events set.
    m_initiallyEnabled = m_enabled;
}

bool CComponentArrastrable::OnWorldEvent(const SWorldEvent& event)
{
    // ENABLE_ARRASTRABLE works whether or not restore-on-death is set. Returning true reports the
    // event as handled.
    if (event.name == "ENABLE_ARRASTRABLE")
    {
        m_enabled = true;
        return true;
    }
    if (m_restoreOnDeath && event.name == "CORVANE_RESTART")
    {
        Restore();
        return true;
    }
    return false;
}

void CComponentArrastrable::Restore()
{
    // The body is given back before the move, so gravity and speed limits are back in place when
    // the entity is placed.
    GiveBackBody();
    SetDragSound(false);
    m_enabled = m_initiallyEnabled;
    m_previous = m_restorePosition;
    m_state = ARRASTRABLE_IDLE;
    PlaceEntityAt(*m_owner, m_restorePosition);
}

void CComponentArrastrable::TakeOverBody()
{
    CComponentPhysic* physic = GetBodyComponent(*m_owner);
    // Without a physics component, or with m_keepBodySettings set, the body is left untouched.
    if (!physic || m_keepBodySettings) return;
    Physics::CPhysicBody& body = physic->GetBody();
    body.SetGravity({});
    // Gravity is cleared on every call, but limits are saved only once. This way a second
    // StartDrag does not save the drag caps as the originals.
    if (m_bodyTaken) return;
    m_savedLimitXOn = body.GetSpeedLimitXOn();
    m_savedLimitX = body.GetSpeedLimitX();
    m_savedLimitYOn = body.GetSpeedLimitYOn();
    m_savedLimitY = body.GetSpeedLimitY();
    body.SetSpeedLimitX(true, kDragSpeedLimit);
    body.SetSpeedLimitY(true, kDragSpeedLimit);
    m_bodyTaken = true;
}

void CComponentArrastrable::GiveBackBody()
{
    // The flag is cleared before the lookup, so a missing physics component cannot leave it set.
    if (!m_bodyTaken) return;
    m_bodyTaken = false;
    CComponentPhysic* physic = GetBodyComponent(*m_owner);
    if (!physic) return;
    Physics::CPhysicBody& body = physic->GetBody();
    body.SetSpeedLimitX(m_savedLimitXOn, m_savedLimitX);
    body.SetSpeedLimitY(m_savedLimitYOn, m_savedLimitY);
    // Gravity comes back as a fixed (0, -10, 0), not as a saved value.
    body.SetGravity(Math::V3(0, -10, 0));
}

void CComponentArrastrable::SetDragSound(bool on)
{
    // Repeating the current value does nothing, so per-frame calls do not restart the fade. The
    // flag is tracked even without an emitter.
    if (on == m_dragSoundPlaying) return;
    m_dragSoundPlaying = on;
    if (!m_dragEmitter) return;
    if (on)
    {
        // The sound starts silent and fades up over kSoundFade.
        m_dragEmitter->SetVolume(0.0f);
        m_dragEmitter->SetState(Audio::CAudioPlayer::STATE_PLAYING);
        m_dragEmitter->FadeTo(kDragSoundVolume, kSoundFade, Audio::CAudioPlayer::STATE_NONE);
    }
    else
        m_dragEmitter->FadeTo(0.0f, kSoundFade, Audio::CAudioPlayer::STATE_STOPPED);
}

void CComponentArrastrable::UpdateDragSound()
{
    CComponentPhysic* physic = GetBodyComponent(*m_owner);
    // Does nothing when drag sound is off or the entity has no physics body.
    if (!m_dragSoundEnabled || !physic) return;
    if (m_dragEmitter) m_dragEmitter->SetPosition(m_owner->GetPosition());
    // Keeps playing while the body moves fast enough; fades only once it slows.
    SetDragSound(Math::Length(physic->GetBody().GetLinearVelocity()) > kDragSoundSpeed);
}

void CComponentArrastrable::StartDrag(Math::SVector3 target)
{
    m_dragTo = target;
    // Taking the current position as the previous one gives the first overshoot test in
    // UpdateDragged a valid starting point.
    m_previous = m_owner->GetPosition();
    m_state = ARRASTRABLE_DRAGGED;
    TakeOverBody();
    UpdateDragSound();
}

void CComponentArrastrable::StopDrag()
{
    // Without return-to-origin the object simply rests. With it, the object either waits
    // m_waitBeforeReturn or starts back at once.
    if (!m_returnToOrigin)
        m_state = ARRASTRABLE_IDLE;
    else if (m_waitBeforeReturn > 0)
    {
        m_state = ARRASTRABLE_WAITING_TO_RETURN;
        m_returnTimer = 0;
    }
    else
        BeginReturn();
    SetDragSound(false);
    // The body is given back after the next state is chosen. This runs in every branch, so a drag
    // never leaves gravity off.
    GiveBackBody();
}

void CComponentArrastrable::BeginReturn()
{
    m_state = ARRASTRABLE_RETURNING_TO_ORIGIN;
    // The start point is kept so FinishReturn can measure how far the return travelled.
    m_returnStart = m_owner->GetPosition();
    m_previous = m_returnStart;
}

void CComponentArrastrable::Update(float dt)
{
    if (!m_enabled || m_state == ARRASTRABLE_NONE) return;
    switch (m_state)
    {
    case ARRASTRABLE_IDLE:
        // Even when not dragged, an object knocked more than kDisplacedDistance from its origin
        // starts back on its own.
        if (m_returnToOrigin && Math::Length(m_owner->GetPosition() - m_origin) > kDisplacedDistance)
            BeginReturn();
        break;
    case ARRASTRABLE_DRAGGED:
        UpdateDragged(dt);
        break;
    case ARRASTRABLE_WAITING_TO_RETURN:
        m_returnTimer += dt;
        if (m_returnTimer >= m_waitBeforeReturn) BeginReturn();
        break;
    case ARRASTRABLE_RETURNING_TO_ORIGIN:
        UpdateReturning(dt);
        break;
    default:
        break;
    }
}

void CComponentArrastrable::UpdateDragged(float dt)
{
    CComponentPhysic* physic = GetBodyComponent(*m_owner);
    // A sleeping body would ignore the new velocity or target, so it is woken first.
    if (physic && physic->GetBody().IsSleeping()) physic->GetBody().Wake();
    const Math::SVector3 p = m_owner->GetPosition();
    if (m_useLimits)
    {
        m_dragTo.x = ClampTo(m_dragTo.x, m_dragMin.x, m_dragMax.x);
        m_dragTo.y = ClampTo(m_dragTo.y, m_dragMin.y, m_dragMax.y);
        m_dragTo.z = ClampTo(m_dragTo.z, m_dragMin.z, m_dragMax.z);
    }
    // A blocked axis keeps the current coordinate, so the target never moves along it.
    if (m_blockX) m_dragTo.x = p.x;
    if (m_blockY) m_dragTo.y = p.y;
    const bool kinematic = physic && physic->GetBody().IsKinematic();
    const bool dynamic = physic && physic->GetBody().IsDynamic();
    // The target has been reached or passed when the previous and current offsets from it no
    // longer point the same way. With target x 10, previous 8 and now 11: (-2)(1) = -2 ≤ 0.
    // Dynamic bodies are then stopped where they are; others are placed exactly on the target.
    if (Math::Dot(m_previous - m_dragTo, p - m_dragTo) <= 0.0f)
    {
        if (dynamic)
        {
            m_owner->SetVelocity({});
            m_owner->ClearImpulse();
            physic->GetBody().SetLinearVelocity({}, {});
        }
        else
            PlaceEntityAt(*m_owner, m_dragTo);
    }
    else if (m_weight == 0.0f && !physic)
        m_owner->SetPosition(m_dragTo, false);
    else if (m_weight == 0.0f && kinematic)
        physic->SetKinematicTarget(m_dragTo);
    else
    {
        // A weightless dynamic body reaching this branch is steered as weight 1. Speed grows with
        // distance over weight: 4 units away at weight 2 gives 2 × kDragGain.
        const float weight = m_weight == 0.0f ? 1.0f : m_weight;
        const Math::SVector3 v = (m_dragTo - p) * (kDragGain / weight);
        if (!physic)
            m_owner->AddImpulse(v);
        else if (kinematic)
            physic->SetKinematicTarget(p + v * dt);
        else if (dynamic)
            physic->SetLinearVelocity(v, {});
    }
    // Remembered for the next update's overshoot test.
    m_previous = p;
}

void CComponentArrastrable::UpdateReturning(float dt)
{
    CComponentPhysic* physic = GetBodyComponent(*m_owner);
    if (physic && physic->GetBody().IsSleeping()) physic->GetBody().Wake();
    const Math::SVector3 p = m_owner->GetPosition();
    // The same overshoot test as dragging, against the origin. While the origin is still ahead,
    // the entity keeps moving toward it.
    if (Math::Dot(m_previous - m_origin, p - m_origin) > 0.0f)
    {
        m_previous = p;
        // The return runs at the constant speed m_returnSpeed × m_returnFactor, whatever the
        // distance left.
        const Math::SVector3 v = UnitOrZero(m_origin - p) * (m_returnSpeed * m_returnFactor);
        // Bodies that are not static are moved by placement each step; a static body or none gets
        // an impulse instead.
        if (physic && !physic->GetBody().IsStatic())
            PlaceEntityAt(*m_owner, p + v * dt);
        else
            m_owner->AddImpulse(v);
        return;
    }
    FinishReturn();
}

void CComponentArrastrable::FinishReturn()
{
    // Snapping to the origin removes the last step's overshoot.
    PlaceEntityAt(*m_owner, m_origin);
    m_state = ARRASTRABLE_IDLE;
    const float d = Math::Length(m_origin - m_returnStart);
    m_lastReturnLength = d;
    CWorld* world = m_owner->GetWorld();
    // The event is broadcast only when the return covered at least m_returnEventMinLength.
    if (world && !m_returnEndEvent.empty() && d >= m_returnEventMinLength)
    {
        SWorldEvent event;
        event.name = m_returnEndEvent;
        event.senderId = m_owner->GetId();
        world->BroadcastEvent(event);
    }
    if (m_shakeOnReturn)
    {
        Audio::CAudioManager* audio = Audio::CAudioManager::Get();
        if (audio && audio->GetContext() && m_impactSound != -1)
            audio->GetContext()->PlaySoundAt(m_impactSound, m_owner->GetPosition() + Math::V3(0, -6, 0),
                                             30.0f, kSoundPriority, 0);
        // The longer the fall back, the harder the landing shakes the view.
        if (ILevelCamera* camera = world ? world->GetGameHooks().camera : nullptr)
        {
            // Shake strength grows with the return length up to kShakeFullLength. A 5-unit return
            // gives s = 0.5, so strengths of 0.8 and 0.15.
            const float s = std::fmin(d, kShakeFullLength) / kShakeFullLength;
            camera->Shake(1.6f * s, 0.3f * s, 2.0f, nullptr, false);
        }
    }
}

void CComponentArrastrable::DebugPrint(std::string& text)
{
    IComponent::DebugPrint(text);
    char line[400];
    std::snprintf(line, sizeof line,
                  "Parent ID: %d State: %s\nPrevPos: %.2f %.2f %.2f MaxDist: %.2f ReturnToOrigin: %s\n"
                  "WaitTimeBeforeReturn: %.2f ReturnTimeCounter: %.2f Weight: %.2f\n",
                  m_owner->GetId(), GetStateName(m_state), double(m_previous.x), double(m_previous.y),
                  double(m_previous.z), double(m_maxDistance), m_returnToOrigin ? "TRUE" : "FALSE",
                  double(m_waitBeforeReturn), double(m_returnTimer), double(m_weight));
    text += line;
    std::snprintf(line, sizeof line,
                  "OriginPos: %.2f %.2f %.2f DragToPos: %.2f %.2f %.2f UseLimits: %s\nReturnSpeed: %.2f\n",
                  double(m_origin.x), double(m_origin.y), double(m_origin.z), double(m_dragTo.x),
                  double(m_dragTo.y), double(m_dragTo.z), m_useLimits ? "TRUE" : "FALSE",
                  double(m_returnSpeed));
    text += line;
}
