/*
 * Plays one sound effect through a voice. Play takes a reference on the effect and keeps a pointer
 * to its buffer, and AcquireVoice queues that single buffer with the looping flag. On each update
 * Compute3D derives the velocity, the listener-relative position, the Doppler pitch and the
 * distance gain, and ApplyParams hands them to the voice. Stop frees the voice before releasing
 * the reference that keeps the buffer alive. Without a voice, the state reads as stopped and the
 * position as the player's own m_position.
 */
#include "audio/SoundEmitter.h"

#include "audio/AudioContext.h"
#include "audio/AudioManager.h"
#include "audio/SoundBuffer.h"
#include "audio/SoundFX.h"

#include <algorithm>
#include <cmath>

namespace Audio
{
namespace
{
constexpr float kTimeEpsilon = 1e-5f;
}

// Distance in tenths of the range:
//   l < 1        1            (full volume near the source)
//   1 <= l < 5   1 / l        (inverse distance)
//   5 <= l < 10  0.2 - 0.04 (l - 5)   (linear down to silence)
//   l >= 10      0
float CSoundEmitter::Attenuate(float distance, float range)
{
    // l is the distance in tenths of the range. Example: with range 10, distance 3 gives l 3 and
    // gain 1/3, and distance 7 gives 0.2 - 0.08 = 0.12. With a range of 0 or below, any positive
    // distance is silent.
    float l = range > 0.0f ? distance / range * 10.0f : (distance > 0.0f ? 10.0f : 0.0f);
    if (l < 1.0f) return 1.0f;
    if (l < 5.0f) return 1.0f / l;
    if (l < 10.0f) return 0.2f - 0.04f * (l - 5.0f);
    return 0.0f; // also what a NaN distance gets
}

CSoundEmitter::CSoundEmitter(CAudioManager* manager, CAudioContext* context)
    : CAudioPlayer(manager), m_context(context)
{
    if (m_context) m_context->AddEmitter(this);
}

CSoundEmitter::~CSoundEmitter()
{
    Stop();
    if (m_context) m_context->RemoveEmitter(this);
}

void CSoundEmitter::Stop()
{
    ReleaseVoice();
    if (m_sound != -1 && m_audioManager && m_audioManager->GetSoundFXManager())
        m_audioManager->GetSoundFXManager()->Release(m_sound);
    m_sound = -1;
    m_buffer = nullptr;
    CAudioPlayer::Stop();
    m_valid = false;
}

bool CSoundEmitter::Play(int32_t sound, uint32_t priority, uint32_t flags)
{
    Stop();
    Setup(priority, flags);
    CSoundFXManager* sounds = m_audioManager ? m_audioManager->GetSoundFXManager() : nullptr;
    CSoundFX* fx = sounds ? sounds->Get(sound) : nullptr;
    // The buffer is checked before the reference is taken, so a Play that fails there holds
    // nothing.
    if (!fx || !fx->GetBuffer() || sounds->AddRef(sound) == 0) return false;
    m_sound = sound;
    m_buffer = fx->GetBuffer();
    m_valid = true;
    return true;
}

uint32_t CSoundEmitter::GetLength() const
{
    return m_buffer ? m_buffer->GetFrameCount() : 0;
}

uint32_t CSoundEmitter::GetRate() const
{
    return m_buffer ? m_buffer->GetFrequency() : 0;
}

bool CSoundEmitter::AcquireVoice()
{
    if (m_voice != -1) return true;
    if (!m_valid || !m_audioManager) return false;
    int voice = m_audioManager->AllocVoice(this, m_priority);
    if (voice == -1) return false;
    m_voice = voice;
    // An effect plays whole from one buffer, so looping is left to the voice.
    m_audioManager->QueueBuffer(voice, m_buffer->GetBufferName());
    m_audioManager->SetVoiceLooping(voice, IsLooping());
    return true;
}

void CSoundEmitter::ReleaseVoice()
{
    if (m_voice == -1) return;
    if (m_audioManager) m_audioManager->FreeVoice(m_voice);
    m_voice = -1;
}

void CSoundEmitter::OnVoiceLost(int)
{
    m_voice = -1;
}

void CSoundEmitter::SetVoiceState(int state)
{
    if (m_voice != -1 && m_audioManager) m_audioManager->SetVoiceState(m_voice, state);
}

int CSoundEmitter::GetVoiceState() const
{
    return m_voice != -1 && m_audioManager ? m_audioManager->GetVoiceState(m_voice) : VOICE_STOPPED;
}

uint32_t CSoundEmitter::GetVoicePosition() const
{
    return m_voice != -1 && m_audioManager ? m_audioManager->GetVoiceOffset(m_voice) : m_position;
}

void CSoundEmitter::SetVoicePosition(uint32_t frames)
{
    // Offsets at or past the end of the sound are ignored.
    if (m_voice != -1 && m_audioManager && frames < GetLength())
        m_audioManager->SetVoiceOffset(m_voice, frames);
}

void CSoundEmitter::ApplyParams(float gain, float pitch)
{
    if (m_voice != -1 && m_audioManager)
        m_audioManager->SetVoiceParams(m_voice, m_relativePosition, gain, pitch, AUDIO_CATEGORY_SOUND);
}

void CSoundEmitter::Compute3D(float dt, float& gain, float& pitch)
{
    m_velocity =
        std::fabs(dt) > kTimeEpsilon ? (m_position3D - m_previousPosition) * (1.0f / dt) : SVector3{};
    m_previousPosition = m_position3D;
    // 2D emitters, and emitters whose context is gone, play at the listener with unchanged gain
    // and pitch.
    if ((m_flags & FLAG_2D) || !m_context)
    {
        m_relativePosition = SVector3{};
        gain = 1.0f;
        pitch = 1.0f;
        return;
    }
    m_relativePosition = m_context->ToListenerSpace(m_position3D);

    SVector3 toListener = m_context->GetListenerTransform().position - m_position3D;
    float distance = Length(toListener);
    SVector3 direction = distance > 0.0f ? toListener * (1.0f / distance) : SVector3{};
    // Speeds are projected on the direction to the listener and capped at the speed of sound.
    // Example: an emitter approaching at 34.3 towards a still listener gives 343 / 308.7, about
    // 1.11.
    float vs = std::min(Dot(m_velocity, direction), kSpeedOfSound);
    float vl = std::min(Dot(m_context->GetListenerVelocity(), direction), kSpeedOfSound);
    // An emitter racing towards the listener at the speed of sound would
    // divide by zero; the shift is held at a finite value instead.
    float denominator = std::max(kSpeedOfSound - vs, 1e-3f);
    float doppler = (kSpeedOfSound - vl) / denominator;
    pitch = std::isfinite(doppler) ? doppler : 1.0f;

    // Gain comes from the distance in listener space.
    gain = Attenuate(Length(m_relativePosition), m_range);
}
} // namespace Audio
