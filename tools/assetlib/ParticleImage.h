#pragma once
// Procedural sprites of the demo particle systems: soft dots, four-point
// sparkles, smoke puffs, flame tongues, feathers, wind streaks and rings,
// white with the shape in the alpha channel (the systems colour them), one
// sprite or a grid of variants per picture. Pure functions of their
// arguments, so rebuilt data is byte for byte the same.
#include <cstdint>
#include <string>
#include <vector>

namespace ModelKit
{
enum EParticleSprite : int
{
    SPRITE_DOT,
    SPRITE_SPARK,
    SPRITE_SMOKE,
    SPRITE_FLAME,
    SPRITE_FEATHER,
    SPRITE_STREAK,
    SPRITE_RING,
    SPRITE_COUNT
};
// "dot", "spark", "smoke", "flame", "feather", "streak", "ring"; false otherwise.
bool ParseParticleSprite(const std::string& name, EParticleSprite* out);
const char* GetParticleSpriteName(EParticleSprite sprite);

// size x size cells, columns x rows of them (variants differ by seed), RGBA
// with row 0 at the bottom as `.tex` files want it. size is 8 .. 256.
std::vector<uint8_t> RenderParticleSprites(EParticleSprite sprite, uint32_t size, uint32_t columns, uint32_t rows);
} // namespace ModelKit
