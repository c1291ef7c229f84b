/*
 * Turns an image description into pixel bytes without any outside state. RenderImage walks the
 * rows from y = 0 up and asks PatternColor for the colour at the centre of each pixel; the noise
 * pattern and the grain both go through SampleTileNoise. SampleTileNoise layers ValueNoise
 * octaves, and ValueNoise blends hashed lattice values that MixBits scrambles. Each lattice
 * coordinate is wrapped by the octave's period, so the noise repeats exactly across the picture
 * and tiles.
 */
#include "tools/assetlib/ProceduralImage.h"

#include <algorithm>
#include <cmath>

namespace ModelKit
{
// Alternating xor-shifts and odd multiplies: each shift folds high bits into low ones and each
// multiply spreads low bits upward, so a one-bit change in h changes many output bits.
uint32_t MixBits(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

namespace
{
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    // Coordinates and seed are each multiplied and xor-ed together before mixing, so the same (x,
    // y, seed) always gives the same value.
    return MixBits(x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu);
}

float Lattice(uint32_t x, uint32_t y, uint32_t period, uint32_t seed)
{
    // Wrapping by period makes lattice point period equal to point 0 (period 8: x = 8 reads x =
    // 0), which is what lets the noise tile; the top 24 bits over 2^24 - 1 give 0..1 inclusive.
    return float(Hash(x % period, y % period, seed) >> 8) / 16777215.0f;
}

float Smooth(float t)
{
    // 3t² - 2t³: 0 at 0, 1 at 1, 0.5 at 0.5, with zero slope at both ends so no crease shows at
    // cell borders.
    return t * t * (3.0f - 2.0f * t);
}

// One octave: bilinear value noise with a smooth step, wrapping every period
// lattice cells so the picture tiles.
float ValueNoise(float x, float y, uint32_t period, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const uint32_t ix = uint32_t(fx), iy = uint32_t(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    const float a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
    const float c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
    // Blends along x on the lower and upper lattice rows, then between those two results along y.
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

SColor4 Mix(const SColor4& a, const SColor4& b, float t)
{
    SColor4 c;
    c.r = a.r + (b.r - a.r) * t;
    c.g = a.g + (b.g - a.g) * t;
    c.b = a.b + (b.b - a.b) * t;
    c.a = a.a + (b.a - a.a) * t;
    return c;
}

uint8_t ToByte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SColor4 PatternColor(const SImageDesc& d, uint32_t x, uint32_t y)
{
    // Samples at pixel centres: width 64, x = 0 gives u = 0.0078125.
    const float u = (float(x) + 0.5f) / float(d.width), v = (float(y) + 0.5f) / float(d.height);
    // A cell count of 0 is treated as 1.
    const uint32_t cells = std::max<uint32_t>(d.cells, 1);
    switch (d.pattern)
    {
    case IMAGE_SOLID:
        return d.colorA;
    case IMAGE_CHECKER:
    {
        // With 8 cells on a 64-pixel width, x = 10 gives u ≈ 0.164 and cx = 1.
        const uint32_t cx = uint32_t(u * float(cells)), cy = uint32_t(v * float(cells));
        return ((cx + cy) & 1) ? d.colorB : d.colorA;
    }
    case IMAGE_GRADIENT:
        // Dividing by height - 1 makes row 0 exactly colorA and the last row exactly colorB; a
        // one-row picture is all colorA.
        return Mix(d.colorA, d.colorB, d.height > 1 ? float(y) / float(d.height - 1) : 0.0f);
    case IMAGE_STRIPES:
        // Bands change with v only, so stripes lie across the rows.
        return (uint32_t(v * float(cells)) & 1) ? d.colorB : d.colorA;
    case IMAGE_NOISE:
        return Mix(d.colorA, d.colorB, SampleTileNoise(u, v, d.scale, d.octaves, d.seed));
    }
    // Reached only by a pattern value outside the enum.
    return d.colorA;
}
} // namespace

bool ParseImagePattern(const std::string& name, EImagePattern* out)
{
    // The index into this table is the enum value, so the order must match EImagePattern.
    static const char* const kNames[] = {"solid", "checker", "gradient", "stripes", "noise"};
    for (int i = 0; i < 5; ++i)
        if (name == kNames[i])
        {
            *out = EImagePattern(i);
            return true;
        }
    return false;
}

float SampleTileNoise(float u, float v, uint32_t scale, uint32_t octaves, uint32_t seed)
{
    // Each octave doubles the period and halves the weight. Scale 8 with 4 octaves uses periods 8,
    // 16, 32 and 64 and weights 1, 0.5, 0.25 and 0.125. Dividing by the weight total of 1.875
    // keeps the sum in 0..1, and the seed offset per octave gives each layer its own lattice.
    uint32_t period = std::max<uint32_t>(scale, 1);
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (uint32_t o = 0; o < std::max<uint32_t>(octaves, 1); ++o)
    {
        sum += ValueNoise(u * float(period), v * float(period), period, seed + o * 7919u) * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        period *= 2;
    }
    return sum / total;
}

std::vector<uint8_t> RenderImage(const SImageDesc& d)
{
    const uint32_t channels = d.alpha ? 4 : 3;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(d.width) * d.height * channels);
    for (uint32_t y = 0; y < d.height; ++y)
        for (uint32_t x = 0; x < d.width; ++x)
        {
            SColor4 c = PatternColor(d, x, y);
            if (d.grain > 0.0f)
            {
                const float u = (float(x) + 0.5f) / float(d.width), v = (float(y) + 0.5f) / float(d.height);
                // Grain uses noise twice as fine, 3 octaves and a different seed, so it does not
                // line up with a noise pattern. The shade runs from 1 down to 1 - grain, and alpha
                // is left alone.
                const float shade = 1.0f - d.grain * SampleTileNoise(u, v, std::max<uint32_t>(d.scale, 1) * 2,
                                                                     3, d.seed ^ 0x5A5Au);
                c.r *= shade, c.g *= shade, c.b *= shade;
            }
            // Bytes go R, G, B, then A when alpha is on.
            pixels.insert(pixels.end(), {ToByte(c.r), ToByte(c.g), ToByte(c.b)});
            if (d.alpha) pixels.push_back(ToByte(c.a));
        }
    return pixels;
}
} // namespace ModelKit
