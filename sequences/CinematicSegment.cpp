/*
 * Implements the timeline behaviour that every film segment shares. ReadKeys loads the common keys
 * and resets the segment. Reset picks the first fade state from the start fade. Update moves alpha
 * through fade-in, steady and fade-out, then advances the clock. Each Reset and Update multiplies
 * in the parent's effective alpha as it stands at that moment.
 */
#include "sequences/CinematicSegment.h"

#include "core/defblock/DefBlock.h"
#include "sequences/Cinematic.h"

#include <algorithm>
#include <cmath>

using namespace CinematicFormat;

bool CCinematicSegment::ReadKeys(const CDefBlock& block, float defaultStart)
{
    ReadSegmentKeys(block, defaultStart, &m_keys);
    // Qualified so only the base fields are reset here, even when a subclass overrides Reset.
    CCinematicSegment::Reset();
    m_loaded = true;
    return true;
}

void CCinematicSegment::Release()
{
    m_loaded = false;
}

void CCinematicSegment::Reset()
{
    m_elapsed = 0.0f;
    if (m_keys.startFade == FADE_FADE)
    {
        m_fadeState = FADE_STATE_IN;
        m_alpha = 0.0f;
    }
    else
    {
        m_fadeState = FADE_STATE_STEADY;
        m_alpha = 1.0f;
    }
    m_effectiveAlpha = m_parent ? m_alpha * m_parent->GetEffectiveAlpha() : m_alpha;
}

void CCinematicSegment::Update(float dt)
{
    if (m_paused) return;
    if (IsFinished())
        m_alpha = 0.0f;
    else
    {
        const float duration = m_keys.duration;
        const float remaining = duration - m_elapsed;
        // The end fade takes over once the remaining time fits inside it, and a negative duration
        // never enters it. Example: duration 10, endFadeDuration 2, elapsed 8.5 gives remaining
        // 1.5, so alpha is capped at 0.75 and the state becomes OUT.
        if (m_keys.endFade == FADE_FADE && duration >= 0.0f && m_keys.endFadeDuration >= remaining)
        {
            if (m_keys.endFadeDuration > kTolerance)
            {
                // The min keeps an alpha that is still fading in from jumping up when the end fade
                // starts.
                m_alpha = std::min(m_alpha, remaining / m_keys.endFadeDuration);
                m_fadeState = FADE_STATE_OUT;
            }
            else
            {
                m_alpha = 0.0f;
                m_fadeState = FADE_STATE_STEADY;
            }
        }
        if (m_fadeState == FADE_STATE_IN)
        {
            // A fade of no length (or a negative one) is a cut: full opacity
            // at once, whatever dt.
            const bool cut = !(m_keys.startFadeDuration > kTolerance);
            if (!cut) m_alpha += dt / m_keys.startFadeDuration;
            // A zero duration also ends the fade-in at once, so such a segment is never left half
            // faded.
            if (cut || !(m_alpha < 1.0f) || duration == 0.0f)
            {
                m_alpha = 1.0f;
                m_fadeState = FADE_STATE_STEADY;
            }
        }
        else if (m_fadeState == FADE_STATE_OUT)
        {
            const bool cut = !(m_keys.endFadeDuration > kTolerance);
            if (!cut) m_alpha -= dt / m_keys.endFadeDuration;
            if (cut || !(m_alpha > 0.0f) || duration == 0.0f)
            {
                m_alpha = 0.0f;
                m_fadeState = FADE_STATE_STEADY;
            }
        }
    }
    // Opacity stays a fraction whatever the file's numbers.
    m_alpha = std::isnan(m_alpha) ? 0.0f : std::clamp(m_alpha, 0.0f, 1.0f);
    m_effectiveAlpha = m_parent ? m_alpha * m_parent->GetEffectiveAlpha() : m_alpha;
    // The clock moves after the fade step, so the first Update after Reset fades with elapsed
    // still at 0.
    m_elapsed = m_parent ? m_parent->GetElapsed() - m_keys.time : m_elapsed + dt;
}
