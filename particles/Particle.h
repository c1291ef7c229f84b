#pragma once
// The particle record, the shared random generator every effect draws from,
// and the packed colour the renderers read.
//
// Contract:
// - A record is 96 bytes; its last 8 bytes belong to the pool (free-list links
//   while the slot is free), so emitters and modifiers never touch them.
// - The generator is process-wide and deterministic: the same seed and the
//   same calls give the same particles. The game never reseeds it; tests and
//   tools may, to reproduce a run.
#include "core/math/Vector.h"

#include <cstdint>

namespace Engine
{
enum EParticleFlags : uint32_t
{
    PARTICLE_FLIP_X = 0x01,
    PARTICLE_FLIP_Y = 0x02,
    PARTICLE_NOT_FACING_X = 0x04,
    PARTICLE_NOT_FACING_Y = 0x08,
    PARTICLE_TRAIL_BREAK = 0x10,
    PARTICLE_FACE_VELOCITY = 0x20
};

struct SParticle
{
    uint16_t id;
    uint8_t subTexture;
    uint8_t baseSubTexture;
    uint32_t flags;
    SVector3 worldPosition;
    SVector3 position;
    SVector3 rotation;
    SVector3 size;
    SVector3 velocity;
    float mass;
    float age;
    float life;
    uint32_t color; // alpha in the top byte, red in the low byte
    uint32_t reserved;
    uint32_t poolLinks[2];
};
static_assert(sizeof(SParticle) == 96, "particle records are packed for the pool");

// 32-bit linear congruential generator: seed = seed * 214013 + 2531011.
uint32_t ParticleRandom();
// lo + output * (hi - lo) * 2^-31: a value in [lo, hi).
float ParticleUniform(float lo, float hi);
void SetParticleSeed(uint32_t seed);
uint32_t GetParticleSeed();

// Channels clamped to [0, 1], scaled by 255 and truncated.
uint32_t PackParticleColor(float r, float g, float b, float a);
// Replaces NaN and infinities by fallback and keeps the rest inside +-limit,
// so no file value can poison a particle.
float SaneFloat(float value, float fallback = 0.0f, float limit = 1e6f);
} // namespace Engine
