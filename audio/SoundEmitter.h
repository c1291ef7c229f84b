#pragma once
// The player of one sound effect, placed in the world or (2D flag) at the
// listener.
//
// Contract:
// - An emitter lives in its context's emitter list from construction to
//   destruction; the context does not own it (one-shots excepted, see
//   CAudioContext).
// - Play holds one reference on the sound's handle until Stop; an emitter
//   whose sound is -1 or not loaded is invalid and never gets a voice.
// - Gain falls with distance on the emitter's own curve: full within a tenth
//   of the range, inverse-distance to half of it, then linear to silence at
//   the range. Pitch follows the Doppler shift of emitter and listener
//   motion (speed of sound 343 units per second).

#include "audio/AudioPlayer.h"
#include "core/math/Vector.h"

namespace Audio
{
class CAudioContext;
class CSoundBuffer;

class CSoundEmitter : public CAudioPlayer
{
  public:
    static constexpr float kSpeedOfSound = 343.0f;

    // Gain of a sound at distance from the listener on the curve of range.
    static float Attenuate(float distance, float range);

    CSoundEmitter(CAudioManager* manager, CAudioContext* context);
    ~CSoundEmitter() override;

    void Stop() override;
    uint32_t GetLength() const override;
    uint32_t GetRate() const override;
    bool AcquireVoice() override;
    void ReleaseVoice() override;
    bool HasVoice() const override { return m_voice != -1; }
    void SetVoiceState(int state) override;
    void ApplyParams(float gain, float pitch) override;
    int GetVoiceState() const override;
    void Compute3D(float dt, float& gain, float& pitch) override;
    uint32_t GetVoicePosition() const override;
    void SetVoicePosition(uint32_t frames) override;
    void OnVoiceLost(int voice) override;

    virtual bool Play(int32_t sound, uint32_t priority, uint32_t flags);

    // Moves the emitter; the next update derives its velocity from the move.
    void SetPosition(const SVector3& position) { m_position3D = position; }
    // Places the emitter without a velocity jump.
    void PlaceAt(const SVector3& position) { m_position3D = m_previousPosition = position; }
    void SetRange(float range) { m_range = range; }

    const SVector3& GetPosition() const { return m_position3D; }
    const SVector3& GetRelativePosition() const { return m_relativePosition; }
    const SVector3& GetVelocity() const { return m_velocity; }
    float GetRange() const { return m_range; }
    int32_t GetSound() const { return m_sound; }
    int GetVoice() const { return m_voice; }
    bool IsValid() const { return m_valid; }
    CAudioContext* GetContext() const { return m_context; }
    // The context is going away: forget it.
    void DetachContext() { m_context = nullptr; }

  private:
    bool m_valid = false;
    CAudioContext* m_context;
    SVector3 m_previousPosition;
    SVector3 m_position3D;
    SVector3 m_relativePosition;
    SVector3 m_velocity;
    int32_t m_sound = -1;
    const CSoundBuffer* m_buffer = nullptr; // the sound's, alive while m_sound is held
    float m_range = 10.0f;
    int m_voice = -1;
};
} // namespace Audio
