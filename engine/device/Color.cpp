/*
 * Compares colours within a tolerance and multiplies them channel by channel.
 */
#include "engine/device/Color.h"

#include <cmath>

namespace Engine
{
bool ColorsEqual(const SColor& x, const SColor& y)
{
    return std::fabs(x.r - y.r) <= kValueEpsilon && std::fabs(x.g - y.g) <= kValueEpsilon &&
           std::fabs(x.b - y.b) <= kValueEpsilon && std::fabs(x.a - y.a) <= kValueEpsilon;
}

SColor MultiplyColors(const SColor& x, const SColor& y)
{
    // Alpha is multiplied too: (1,1,1,0.5) times (0.5,0.5,0.5,1) gives (0.5,0.5,0.5,0.5).
    return MakeColor(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}
} // namespace Engine
