#pragma once
// Procedural texture pictures for the demo models: solid colour, checker,
// gradient, stripes and tileable value noise, with optional noise grain over
// any of them. Everything is computed from the description alone (integer
// hashing, no global state), so the same description always gives the same
// bytes.
//
// Rows are stored the way `.tex` files want them: row 0 is texture
// coordinate t = 0 (the bottom of the picture). Gradient and stripes run
// along t: COLOR_A at the bottom, COLOR_B at the top.

#include <cstdint>
#include <string>
#include <vector>

namespace ModelKit
{
struct SColor4
{
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

enum EImagePattern : int
{
    IMAGE_SOLID,
    IMAGE_CHECKER,
    IMAGE_GRADIENT,
    IMAGE_STRIPES,
    IMAGE_NOISE
};

// "solid", "checker", "gradient", "stripes", "noise"; false otherwise.
bool ParseImagePattern(const std::string& name, EImagePattern* out);

constexpr uint32_t kMaxImageSize = 1024;

struct SImageDesc
{
    EImagePattern pattern = IMAGE_SOLID;
    uint32_t width = 64, height = 64; // powers of two, 1 .. kMaxImageSize
    bool alpha = true;                // RGBA (format 6), else RGB (format 5)
    SColor4 colorA, colorB;
    uint32_t cells = 8;   // checker squares / stripes across the picture
    uint32_t scale = 8;   // noise: lattice cells across the picture (tiles)
    uint32_t octaves = 4; // noise: layers, each twice as fine
    uint32_t seed = 1;
    float grain = 0.0f; // 0..1: darkening by noise over the pattern
};

// width * height pixels of 3 or 4 bytes, row 0 at t = 0.
std::vector<uint8_t> RenderImage(const SImageDesc& desc);

// Tileable fractal value noise in 0..1 at (u, v) in 0..1 turns.
float SampleTileNoise(float u, float v, uint32_t scale, uint32_t octaves, uint32_t seed);
// Scrambles the bits of h so that near inputs give unrelated outputs: the
// seeded noise of the procedural and painted pictures.
uint32_t MixBits(uint32_t h);
} // namespace ModelKit
