/*
 * Moves a player between a real voice and virtual playback once per frame. SetState keeps paused
 * and stopped players voiceless. Update either mirrors a held voice's position and parameters, or,
 * when the player is voiceless and playing, tries to take a voice and otherwise advances the
 * position by the clock. Suspend, Resume and fade ends all go through SetState.
 */
#include "audio/AudioPlayer.h"

#include <cmath>

namespace Audio
{
bool CAudioPlayer::Setup(uint32_t priority, uint32_t flags)
{
    m_priority = priority;
    m_flags = flags;
    m_position = 0;
    m_state = STATE_STOPPED;
    return true;
}

void CAudioPlayer::Stop()
{
    m_state = STATE_STOPPED;
}

void CAudioPlayer::Rewind()
{
    m_position = 0;
}

void CAudioPlayer::SetState(int state)
{
    if (state == m_state) return;
    if (HasVoice())
    {
        SetVoiceState(state);
        // Stopping gives up the voice and returns to frame 0. Pausing gives it up but keeps the
        // position, which is where a later voice resumes.
        if (state == STATE_STOPPED)
        {
            ReleaseVoice();
            Rewind();
        }
        else if (state == STATE_PAUSED)
            ReleaseVoice();
    }
    else if (state == STATE_STOPPED)
        Rewind();
    m_state = state;
}

void CAudioPlayer::Suspend()
{
    // Only the first Suspend records a state; further calls do nothing until Resume.
    if (m_savedState != STATE_NONE) return;
    m_savedState = m_state;
    SetState(STATE_PAUSED);
}

void CAudioPlayer::Resume()
{
    if (m_savedState == STATE_NONE) return;
    int saved = m_savedState;
    m_savedState = STATE_NONE;
    // A restored playing state takes no voice here; the next Update acquires one.
    SetState(saved);
}

void CAudioPlayer::OnFadeEnd(void* user, int endState)
{
    static_cast<CAudioPlayer*>(user)->SetState(endState);
}

void CAudioPlayer::FadeTo(float target, float time, int endState)
{
    if (endState == STATE_NONE)
        m_fader.FadeTo(target, time);
    else
        m_fader.FadeTo(target, time, &OnFadeEnd, this, endState);
}

bool CAudioPlayer::AdvanceVirtually(float dt, float pitch)
{
    // For example, dt 0.5 at 44100 frames per second and pitch 1 advances 22050 frames. From
    // 20000, a looping sound of 30000 frames lands on 42050 % 30000 = 12050.
    double advance = std::floor(double(dt) * double(GetRate()) * double(pitch));
    // A negative or absurd step (bad pitch, bad dt) must not wrap the counter.
    if (!(advance > 0.0)) advance = 0.0;
    if (advance > 4294967295.0) advance = 4294967295.0;
    uint64_t position = uint64_t(m_position) + uint64_t(advance);
    uint32_t length = GetLength();
    // Reaching exactly the last frame still counts as playing.
    if (position <= length)
    {
        m_position = static_cast<uint32_t>(position);
        return true;
    }
    // An empty sound has nothing to loop over.
    if (!IsLooping() || length == 0) return false;
    m_position = static_cast<uint32_t>(position % length);
    return true;
}

void CAudioPlayer::Update(float dt)
{
    m_fader.Update(dt);
    float g = 1.0f;
    float p = 1.0f;
    Compute3D(dt, g, p);
    float gain = m_fader.GetEffectiveGain() * g;
    float pitch = m_pitch * p;

    if (HasVoice())
    {
        // When the voice has stopped on its own, control falls through to the stop below.
        if (GetVoiceState() != STATE_STOPPED)
        {
            m_position = GetVoicePosition();
            ApplyParams(gain, pitch);
            // A player that has fallen silent gives up its voice but keeps playing virtually.
            if (gain < kSilentGain) ReleaseVoice();
            return;
        }
    }
    else
    {
        if (m_state != STATE_PLAYING) return;
        if (gain > kSilentGain && AcquireVoice())
        {
            SetVoicePosition(m_position);
            SetVoiceState(m_state);
            // A new voice starts at gain 0; left so until the next update it
            // would swallow the first frame of every sound it takes up.
            ApplyParams(gain, pitch);
            return;
        }
        if (AdvanceVirtually(dt, pitch)) return;
    }
    SetState(STATE_STOPPED);
}
} // namespace Audio
