#pragma once
// The listener and the sound emitters.
//
// Contract:
// - The listener is set by the game every update (position and rotation);
//   emitters are positioned relative to it.
// - Every emitter registers itself here for its whole life; the context
//   updates them in registration order every frame.
// - CreateEmitter hands its reference to the caller. The PlaySound forms
//   make one-shot emitters that the context owns and releases once they
//   have stopped; they return false when the sound cannot be played (index
//   -1 or a sound that failed to load).
// - On destruction the context detaches the emitters still alive.
// Main thread only.

#include "audio/AudioManaged.h"
#include "core/math/Transform.h"
#include "core/refcount/RefCounted.h"
#include "core/refcount/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Audio
{
class CSoundEmitter;

class CAudioContext : public IRefCounted, public IAudioManaged
{
  public:
    explicit CAudioContext(CAudioManager* manager);
    ~CAudioContext() override;

    bool Init();
    bool IsInitialised() const { return m_initialised; }
    void Update(float dt);

    void SetListenerPosition(const SVector3& position);
    void SetListenerRotation(const SQuat& rotation);
    const STransform& GetListenerTransform() const { return m_listener; }
    const SVector3& GetListenerVelocity() const { return m_listenerVelocity; }
    // A world point in the listener's frame.
    SVector3 ToListenerSpace(const SVector3& point);

    CSoundEmitter* CreateEmitter(int32_t sound, uint32_t priority, uint32_t flags);
    bool PlaySound(int32_t sound, const SVector3& position, float range, float volume, float pitch,
                   uint32_t priority, uint32_t flags);
    bool PlaySound2D(int32_t sound, float volume, float pitch, uint32_t priority);
    bool PlaySound2D(int32_t sound, uint32_t priority) { return PlaySound2D(sound, 1.0f, 1.0f, priority); }
    bool PlaySoundAt(int32_t sound, const SVector3& position, float range, uint32_t priority, uint32_t flags);

    void SuspendAll();
    void ResumeAll();

    // Emitters register and leave through these.
    void AddEmitter(CSoundEmitter* emitter);
    void RemoveEmitter(CSoundEmitter* emitter);
    // Audio shutdown: stops every emitter, releases the one-shots and detaches
    // the rest.
    void StopAndDetachAll();

    size_t GetEmitterCount() const { return m_emitters.size(); }
    size_t GetOneShotCount() const { return m_oneShots.size(); }

  private:
    CSoundEmitter* StartEmitter(int32_t sound, const SVector3& position, float range, float volume,
                                float pitch, uint32_t priority, uint32_t flags);

    bool m_initialised = false;
    STransform m_previousListener;
    STransform m_listener;
    SVector3 m_listenerVelocity;
    bool m_inverseValid = false;
    SQuat m_inverseRotation;
    SVector3 m_inverseScale{1.0f, 1.0f, 1.0f};
    std::vector<CSoundEmitter*> m_emitters; // not owning
    std::vector<TRefPtr<CSoundEmitter>> m_oneShots;
};
} // namespace Audio
