/*
 * Moves a fade factor linearly towards a target. FadeTo sets the rate and direction or finishes at
 * once. Update steps the factor by rate times dt, and Finish snaps it to the target and runs the
 * stored callback.
 */
#include "audio/VolumeFader.h"

#include <cmath>

namespace Audio
{
namespace
{
constexpr float kTimeEpsilon = 1e-5f;
constexpr float kFactorEpsilon = 1e-5f;
} // namespace

void CVolumeFader::FadeTo(float target, float time, EndCallback callback, void* user, int argument)
{
    m_target = target;
    m_callback = callback;
    m_user = user;
    m_argument = argument;
    // A fade runs only when both the time and the distance exceed the epsilon; factor 1 to target
    // 0 over 2 s gives a rate of -0.5 per second, falling.
    if (std::fabs(time) > kTimeEpsilon && std::fabs(target - m_factor) > kFactorEpsilon)
    {
        m_state = target > m_factor ? FADE_RISING : FADE_FALLING;
        m_rate = (target - m_factor) / time;
        return;
    }
    // With time but no distance to cover, the factor stays where it is, within epsilon of the
    // target.
    if (std::fabs(time) <= kTimeEpsilon) m_factor = target;
    m_state = FADE_IDLE;
    m_rate = 0.0f;
    RunCallback();
}

void CVolumeFader::Update(float dt)
{
    if (m_state == FADE_IDLE) return;
    m_factor += m_rate * dt;
    // Comparing by direction counts an overshoot past the target as arrival.
    bool reached = m_state == FADE_RISING ? m_factor >= m_target : m_factor <= m_target;
    // A non-finite factor (an absurd dt) would never reach anything.
    if (reached || !std::isfinite(m_factor)) Finish();
}

void CVolumeFader::SetFactor(float factor)
{
    m_factor = factor;
    m_target = factor;
    m_rate = 0.0f;
    m_state = FADE_IDLE;
    m_callback = nullptr;
}

void CVolumeFader::Finish()
{
    m_factor = m_target;
    m_state = FADE_IDLE;
    m_rate = 0.0f;
    RunCallback();
}

void CVolumeFader::RunCallback()
{
    EndCallback callback = m_callback;
    m_callback = nullptr;
    if (callback) callback(m_user, m_argument);
}
} // namespace Audio
