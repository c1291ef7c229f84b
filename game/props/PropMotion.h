#pragma once
// Small motion rules the props share.

#include <algorithm>

// A speed brought step towards 0 without passing it.
inline float DecayTowardsZero(float speed, float step)
{
    return speed > 0 ? std::max(0.0f, speed - step) : std::min(0.0f, speed + step);
}
