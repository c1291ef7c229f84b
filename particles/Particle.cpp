/*
 * Keeps one process-wide seed that ParticleRandom advances and ParticleUniform scales, and packs
 * or sanitizes the colour and float values particles carry.
 */
#include "particles/Particle.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
uint32_t g_seed = 0;

uint32_t Channel(float v)
{
    if (!(v > 0)) return 0; // NaN lands here too
    // Out-of-range values saturate; e.g. 0.5 gives 127, truncated from 127.5.
    return v >= 1 ? 255u : uint32_t(v * 255.0f);
}
} // namespace

uint32_t ParticleRandom()
{
    g_seed = g_seed * 214013u + 2531011u;
    // Masking to 31 bits gives outputs in [0, 2^31), matching ParticleUniform's 2^-31 scale.
    return g_seed & 0x7FFFFFFFu;
}

float ParticleUniform(float lo, float hi)
{
    return lo + float(ParticleRandom()) * (hi - lo) * (1.0f / 2147483648.0f);
}

void SetParticleSeed(uint32_t seed)
{
    g_seed = seed;
}

uint32_t GetParticleSeed()
{
    return g_seed;
}

uint32_t PackParticleColor(float r, float g, float b, float a)
{
    return Channel(r) | (Channel(g) << 8) | (Channel(b) << 16) | (Channel(a) << 24);
}

float SaneFloat(float value, float fallback, float limit)
{
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, -limit, limit);
}
} // namespace Engine
