/*
 * Holds one context's listener, its registered emitters and its fire-and-forget sounds. AddEmitter
 * and RemoveEmitter keep a list of raw emitter pointers with no reference taken, while each sound
 * from PlaySound is held by a TRefPtr in m_oneShots until Update finds it stopped. Each Update
 * derives the listener's velocity from its previous position, updates every registered emitter and
 * drops finished one-shots. The inverse listener transform used by ToListenerSpace is cached and
 * rebuilt on demand after a position or rotation change.
 */
#include "audio/AudioContext.h"

#include "audio/SoundEmitter.h"

#include <algorithm>
#include <cmath>

namespace Audio
{
CAudioContext::CAudioContext(CAudioManager* manager) : IAudioManaged(manager)
{
    // These reserves set capacity only; both lists still grow past them.
    m_emitters.reserve(64);
    m_oneShots.reserve(32);
}

CAudioContext::~CAudioContext()
{
    StopAndDetachAll();
}

bool CAudioContext::Init()
{
    // Only marks the context initialised and never fails.
    m_initialised = true;
    return true;
}

void CAudioContext::SetListenerPosition(const SVector3& position)
{
    m_listener.position = position;
    // The cached inverse transform is rebuilt on the next ToListenerSpace call.
    m_inverseValid = false;
}

void CAudioContext::SetListenerRotation(const SQuat& rotation)
{
    m_listener.rotation = rotation;
    m_inverseValid = false;
}

SVector3 CAudioContext::ToListenerSpace(const SVector3& point)
{
    if (!m_inverseValid)
    {
        // The conjugate is used as the inverse rotation, which holds for a unit quaternion.
        m_inverseRotation = Conjugate(m_listener.rotation);
        const SVector3& s = m_listener.scale;
        // A zero scale axis maps to 0 instead of dividing by zero: a scale of (2, 0, 1) gives
        // (0.5, 0, 1).
        m_inverseScale = {s.x != 0.0f ? 1.0f / s.x : 0.0f, s.y != 0.0f ? 1.0f / s.y : 0.0f,
                          s.z != 0.0f ? 1.0f / s.z : 0.0f};
        m_inverseValid = true;
    }
    // Undoes the listener transform in reverse order: translate, then rotate back, then unscale.
    SVector3 local = Rotate(m_inverseRotation, point - m_listener.position);
    return {local.x * m_inverseScale.x, local.y * m_inverseScale.y, local.z * m_inverseScale.z};
}

void CAudioContext::Update(float dt)
{
    // The listener's velocity is kept in world space, like the direction it
    // is projected on for Doppler: measured in the listener's own frame the
    // two would disagree whenever the camera is pitched or shaking.
    m_listenerVelocity = std::fabs(dt) > 1e-5f
                             ? (m_listener.position - m_previousListener.position) * (1.0f / dt)
                             : SVector3{};
    // The snapshot is taken after the velocity is computed, so the next Update measures from this
    // frame's position.
    m_previousListener = m_listener;
    for (size_t i = 0; i < m_emitters.size(); ++i)
        m_emitters[i]->Update(dt);
    for (size_t i = 0; i < m_oneShots.size();)
    {
        if (m_oneShots[i]->GetState() == CAudioPlayer::STATE_STOPPED)
        {
            // Out of the list before the release: the emitter's end reaches back into this context.
            TRefPtr<CSoundEmitter> finished = std::move(m_oneShots[i]);
            // Erasing keeps the order and leaves i in place, so the next sound slides into slot i
            // and is checked next.
            m_oneShots.erase(m_oneShots.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
}

CSoundEmitter* CAudioContext::StartEmitter(int32_t sound, const SVector3& position, float range, float volume,
                                           float pitch, uint32_t priority, uint32_t flags)
{
    // The reference from new belongs to the caller: it is released here when Play fails, returned
    // by CreateEmitter, or kept in m_oneShots by PlaySound.
    CSoundEmitter* emitter = new CSoundEmitter(m_audioManager, this);
    if (!emitter->Play(sound, priority, flags))
    {
        emitter->Release();
        return nullptr;
    }
    // Placement and parameters are applied only after Play succeeds, and the playing state is set
    // last.
    emitter->PlaceAt(position);
    emitter->SetRange(range);
    emitter->SetVolume(volume);
    emitter->SetPitch(pitch);
    emitter->SetState(CAudioPlayer::STATE_PLAYING);
    return emitter;
}

CSoundEmitter* CAudioContext::CreateEmitter(int32_t sound, uint32_t priority, uint32_t flags)
{
    // Starts at the origin with range 5, full volume and normal pitch; the caller moves and
    // adjusts it.
    return StartEmitter(sound, SVector3{}, 5.0f, 1.0f, 1.0f, priority, flags);
}

bool CAudioContext::PlaySound(int32_t sound, const SVector3& position, float range, float volume, float pitch,
                              uint32_t priority, uint32_t flags)
{
    CSoundEmitter* emitter = StartEmitter(sound, position, range, volume, pitch, priority, flags);
    if (!emitter) return false;
    // The context keeps the sound alive until Update sees it stopped; the caller gets no handle.
    m_oneShots.push_back(TRefPtr<CSoundEmitter>::Adopt(emitter));
    return true;
}

bool CAudioContext::PlaySound2D(int32_t sound, float volume, float pitch, uint32_t priority)
{
    // A 2D sound is placed at the origin with range 1 and FLAG_2D.
    return PlaySound(sound, SVector3{}, 1.0f, volume, pitch, priority, CAudioPlayer::FLAG_2D);
}

bool CAudioContext::PlaySoundAt(int32_t sound, const SVector3& position, float range, uint32_t priority,
                                uint32_t flags)
{
    return PlaySound(sound, position, range, 1.0f, 1.0f, priority, flags);
}

void CAudioContext::SuspendAll()
{
    for (CSoundEmitter* emitter : m_emitters)
        emitter->Suspend();
}

void CAudioContext::ResumeAll()
{
    for (CSoundEmitter* emitter : m_emitters)
        emitter->Resume();
}

void CAudioContext::AddEmitter(CSoundEmitter* emitter)
{
    m_emitters.push_back(emitter);
}

void CAudioContext::RemoveEmitter(CSoundEmitter* emitter)
{
    auto it = std::find(m_emitters.begin(), m_emitters.end(), emitter);
    // A pointer not in the list is ignored; only its first occurrence is removed.
    if (it != m_emitters.end()) m_emitters.erase(it);
}

void CAudioContext::StopAndDetachAll()
{
    std::vector<TRefPtr<CSoundEmitter>> oneShots;
    // Both lists are swapped out first, because releasing and stopping can reach back into this
    // context and must find the members already empty.
    oneShots.swap(m_oneShots);
    for (TRefPtr<CSoundEmitter>& emitter : oneShots)
        emitter.Reset();
    std::vector<CSoundEmitter*> emitters;
    emitters.swap(m_emitters);
    for (CSoundEmitter* emitter : emitters)
    {
        // Each emitter is stopped and then detached, so none keeps a pointer to this context or to
        // the manager afterwards.
        emitter->Stop();
        emitter->DetachContext();
        emitter->DetachAudioManager();
    }
}
} // namespace Audio
