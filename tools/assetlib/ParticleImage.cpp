/*
 * Renders particle sprites as white RGBA pictures whose alpha channel carries the shape. Shape
 * gives the coverage of one sprite at a point of its cell, in -1..1 with y up.
 * RenderParticleSprites tiles cells into a grid, maps each pixel centre into its cell, and passes
 * the cell's index as the variant that seeds the noise or turns the shape. Name lookups go through
 * one table indexed by the enum.
 */
#include "tools/assetlib/ParticleImage.h"

#include "tools/assetlib/ProceduralImage.h"

#include <algorithm>
#include <cmath>

namespace ModelKit
{
namespace
{
// Indexed by EParticleSprite, so its order must follow the enum's order.
const char* const kNames[SPRITE_COUNT] = {"dot", "spark", "smoke", "flame", "feather", "streak", "ring"};

// Smoothstep: 0 up to edge0, 1 from edge1, and an S-curve between them; e.g. Smooth(0, 1, 0.5)
// gives t = 0.5 and 0.25 * 2 = 0.5.
float Smooth(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Coverage of one sprite at (x, y) in -1..1 (y up); variant picks the seed.
float Shape(EParticleSprite sprite, float x, float y, uint32_t variant)
{
    const float r = std::sqrt(x * x + y * y);
    const float angle = std::atan2(y, x);
    const float u = x * 0.5f + 0.5f, v = y * 0.5f + 0.5f;
    switch (sprite)
    {
    case SPRITE_DOT: return std::pow(std::max(0.0f, 1 - r), 1.6f);
    case SPRITE_SPARK:
    {
        // A bright core with four thin rays, turned a little per variant.
        float turn = angle + 0.3f * float(variant);
        // cos(2 * turn) is ±1 every 90 degrees, and the 40th power keeps only narrow peaks there,
        // which gives the four rays. The core is zero from r = 0.4, where 1 - 2.5r reaches 0.
        float rays = std::pow(std::fabs(std::cos(2 * turn)), 40.0f) * std::max(0.0f, 1 - r);
        float core = std::pow(std::max(0.0f, 1 - r * 2.5f), 2.0f);
        return std::min(1.0f, rays + core);
    }
    case SPRITE_SMOKE:
    {
        float n = SampleTileNoise(u, v, 4, 4, 11 + variant);
        float edge = 1 - Smooth(0.35f, 1.0f, r + (n - 0.5f) * 0.6f);
        return std::clamp(edge * (0.55f + 0.6f * n), 0.0f, 1.0f);
    }
    case SPRITE_FLAME:
    {
        // A tongue: wide and round at the bottom, narrowing and flickering up.
        float n = SampleTileNoise(u, v * 0.5f, 4, 3, 29 + variant);
        float height = v + (n - 0.5f) * 0.25f;
        float width = 0.55f * (1 - height) * (0.6f + 0.4f * std::sqrt(std::max(0.0f, height * 2)));
        float across = std::fabs(x + (n - 0.5f) * 0.3f * height);
        float inside = 1 - Smooth(width * 0.5f, width, across);
        return std::clamp(inside * Smooth(0.0f, 0.15f, v) * (1 - Smooth(0.75f, 1.0f, height)), 0.0f, 1.0f);
    }
    case SPRITE_FEATHER:
    {
        // A curved vane along y with barbs, thin quill in the middle.
        float bend = x - 0.15f * y * y + 0.05f * float(variant % 2 ? 1 : -1);
        float width = 0.42f * std::sqrt(std::max(0.0f, 1 - y * y));
        float vane = 1 - Smooth(width * 0.7f, width, std::fabs(bend));
        float barbs = 0.75f + 0.25f * std::cos((y * 18 + std::fabs(bend) * 10));
        return std::clamp(vane * barbs, 0.0f, 1.0f);
    }
    case SPRITE_STREAK:
    {
        float along = 1 - Smooth(0.3f, 1.0f, std::fabs(x));
        float across = 1 - Smooth(0.0f, 0.22f, std::fabs(y));
        return along * across;
    }
    // Peaks at r = 0.7 and is zero from 0.18 on either side of it.
    case SPRITE_RING: return std::max(0.0f, 1 - std::fabs(r - 0.7f) / 0.18f);
    default: return 0;
    }
}
} // namespace

// *out is written only on a match.
bool ParseParticleSprite(const std::string& name, EParticleSprite* out)
{
    for (int i = 0; i < SPRITE_COUNT; ++i)
        if (name == kNames[i])
        {
            *out = EParticleSprite(i);
            return true;
        }
    return false;
}

const char* GetParticleSpriteName(EParticleSprite sprite)
{
    // Returns "" for any value outside the enum.
    return sprite >= 0 && sprite < SPRITE_COUNT ? kNames[sprite] : "";
}

std::vector<uint8_t> RenderParticleSprites(EParticleSprite sprite, uint32_t size, uint32_t columns, uint32_t rows)
{
    // Out-of-range arguments are clamped rather than refused; e.g. size 4 becomes 8, and 0 columns
    // become 1.
    size = std::clamp(size, 8u, 256u);
    columns = std::clamp(columns, 1u, 16u);
    rows = std::clamp(rows, 1u, 16u);
    const uint32_t width = size * columns, height = size * rows;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (uint32_t py = 0; py < height; ++py)
        for (uint32_t px = 0; px < width; ++px)
        {
            // Row 0 of the picture is the bottom; cells count from the top-left.
            const uint32_t cellColumn = px / size, cellRow = rows - 1 - py / size;
            // Maps to pixel centres; e.g. with size 8, the first pixel of a cell maps to -0.875
            // and the last to 0.875.
            const float x = (float(px % size) + 0.5f) / float(size) * 2 - 1;
            const float y = (float(py % size) + 0.5f) / float(size) * 2 - 1;
            // The variant is the cell index counted row by row from the top-left. With 3 columns
            // and 2 rows, the bottom band of pixels is cellRow 1, so its cells are variants 3 to
            // 5.
            const float a = std::clamp(Shape(sprite, x, y, cellRow * columns + cellColumn), 0.0f, 1.0f);
            uint8_t* out = &pixels[(size_t(py) * width + px) * 4];
            out[0] = out[1] = out[2] = 255;
            // Rounds to the nearest byte; a is already clamped, so the value cannot overflow.
            out[3] = uint8_t(a * 255 + 0.5f);
        }
    return pixels;
}
} // namespace ModelKit
