/*
 * Measures time between frames in std::chrono::steady_clock ticks. Frequency is the clock's period
 * inverted (nanoseconds give 1e9 per second), and each Query returns the ticks since the previous
 * one, divided by that frequency.
 */
#include "app/FrameTimer.h"

#include <chrono>

using Clock = std::chrono::steady_clock;

int64_t CFrameTimer::Now()
{
    return static_cast<int64_t>(Clock::now().time_since_epoch().count());
}

CFrameTimer::CFrameTimer()
    : m_frequency(static_cast<int64_t>(Clock::period::den / Clock::period::num)), m_start(Now()),
      m_previous(m_start), m_current(m_start)
{
}

float CFrameTimer::Query()
{
    m_previous = m_current;
    m_current = Now();
    return static_cast<float>(static_cast<double>(m_current - m_previous) / static_cast<double>(m_frequency));
}
