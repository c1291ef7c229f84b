#include "engine/fx/Noise1D.h"

#include <cstdint>

namespace Engine
{
float CNoise1D::Hash(int k)
{
    // 32-bit wrap-around arithmetic, done unsigned so it is defined.
    uint32_t q = uint32_t(k) ^ (uint32_t(k) * 8192u);
    uint32_t h = (q * (q * q * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
    return 1.0f - float(h) / 1073741824.0f;
}

float CNoise1D::Smooth(int k)
{
    return Hash(k) / 2 + Hash(int(uint32_t(k) - 1u)) / 4 + Hash(int(uint32_t(k) + 1u)) / 4;
}

float CNoise1D::Interpolated(float v)
{
    // Out-of-range or NaN input would make the truncation undefined.
    if (!(v > -2147483520.0f && v < 2147483520.0f)) v = 0;
    int k = int(v);
    float a = Smooth(k), b = Smooth(int(uint32_t(k) + 1u));
    return a + (b - a) * (v - float(k));
}

float CNoise1D::Sample(float x) const
{
    float y = x * frequency, sum = 0, weight = 1, scale = 1;
    // The top octave is left out: octave count - 1 terms.
    for (int i = 0; i < octaves - 1; ++i)
    {
        sum += weight * Interpolated(y * scale);
        weight *= persistence;
        scale *= 2;
    }
    return sum * amplitude;
}
} // namespace Engine
