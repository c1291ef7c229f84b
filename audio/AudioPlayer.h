#pragma once
// A logical player: plays one sound or one piece of music whether or not it
// holds one of the manager's voices.
//
// Contract:
// - While audible and granted a voice it plays on OpenAL; otherwise it plays
//   virtually, its position advancing with the clock, and takes a voice back
//   at that position when it can. A non-looping player stops at its end
//   either way; a looping one wraps.
// - States: playing 0, paused 1, stopped 2. A paused or stopped player never
//   holds a voice. Suspend remembers the state once and pauses; Resume
//   restores it.
// - FadeTo fades the player's own volume and, at the end of the fade, sets
//   the given end state (4: none).
// - Reference counted: the creator owns the first reference.
// Subclasses implement the voice side (CSoundEmitter, COGGPlayer).

#include "audio/AudioManaged.h"
#include "audio/VolumeFader.h"
#include "core/refcount/RefCounted.h"

#include <cstdint>

namespace Audio
{
class CAudioPlayer : public IRefCounted, public IAudioManaged, public IVoiceUser
{
  public:
    enum EState : int
    {
        STATE_PLAYING = 0,
        STATE_PAUSED = 1,
        STATE_STOPPED = 2,
        STATE_NONE = 4 // nothing saved / no end state
    };
    enum EFlags : uint32_t
    {
        FLAG_LOOP = 1,
        FLAG_2D = 2 // no attenuation, no Doppler, heard at the listener
    };
    static constexpr float kSilentGain = 1e-5f;

    explicit CAudioPlayer(CAudioManager* manager) : IAudioManaged(manager) {}

    virtual bool Setup(uint32_t priority, uint32_t flags);
    virtual void Stop();
    virtual uint32_t GetLength() const = 0; // sample frames
    virtual uint32_t GetRate() const = 0;   // frames per second
    virtual void Rewind();
    virtual bool AcquireVoice() = 0;
    virtual void ReleaseVoice() = 0;
    virtual bool HasVoice() const = 0;
    virtual void SetVoiceState(int state) = 0;
    virtual void ApplyParams(float gain, float pitch) = 0;
    virtual int GetVoiceState() const = 0;
    // Multipliers for distance and motion; both start at 1.
    virtual void Compute3D(float dt, float& gain, float& pitch) = 0;
    virtual uint32_t GetVoicePosition() const = 0;
    virtual void SetVoicePosition(uint32_t frames) = 0;

    void SetState(int state);
    int GetState() const { return m_state; }
    int GetSavedState() const { return m_savedState; }
    void Suspend();
    void Resume();
    void FadeTo(float target, float time, int endState);
    void Update(float dt);

    void SetVolume(float volume) { m_fader.SetVolume(volume); }
    float GetVolume() const { return m_fader.GetVolume(); }
    void SetPitch(float pitch) { m_pitch = pitch; }
    float GetPitch() const { return m_pitch; }
    // Position in sample frames.
    void SetPlayPosition(uint32_t frames) { m_position = frames; }
    uint32_t GetPlayPosition() const { return m_position; }
    uint32_t GetPriority() const { return m_priority; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsLooping() const { return (m_flags & FLAG_LOOP) != 0; }
    CVolumeFader& GetFader() { return m_fader; }
    const CVolumeFader& GetFader() const { return m_fader; }

  protected:
    // Advances a voiceless player by dt; false when a non-looping one ran out.
    bool AdvanceVirtually(float dt, float pitch);
    static void OnFadeEnd(void* user, int endState);

    int m_state = STATE_STOPPED;
    int m_savedState = STATE_NONE;
    uint32_t m_position = 0;
    CVolumeFader m_fader{1.0f};
    float m_pitch = 1.0f;
    uint32_t m_priority = 1;
    uint32_t m_flags = 0;
};
} // namespace Audio
