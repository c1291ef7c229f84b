#pragma once
// CFrameTimer: seconds between successive queries on the monotonic clock.
// Constructed once when the program starts, so the first query measures the
// time since then (loading included).

#include <cstdint>

class CFrameTimer
{
  public:
    CFrameTimer();
    // Seconds since the previous query (or construction).
    float Query();

  private:
    static int64_t Now();

    int64_t m_frequency; // counts per second
    int64_t m_start;
    int64_t m_previous;
    int64_t m_current;
};
