#pragma once
// CPictureCanvas: a small 2D painter for the demo content's interface
// pictures (logos, splash screens, the cursor, the loading wheel's spoke)
// and the cinematics' painted stills (skies, hills, clouds, stars, grain).
// Shapes are described by signed distances, so every edge is anti-aliased
// over one pixel; each shape is laid over what is below it ("over"
// compositing, straight alpha). Coordinates are pixels, y down, origin at the
// top-left corner. Deterministic: the same calls give the same bytes.

#include "tools/assetlib/ProceduralImage.h"

#include <cstdint>
#include <vector>

namespace ModelKit
{
struct SPoint2
{
    float x = 0.0f, y = 0.0f;
};

// A seeded value in [0, 1): the same seed and index always give the same one.
float SeededRandom01(uint32_t seed, uint32_t index);

class CPictureCanvas
{
  public:
    CPictureCanvas(uint32_t width, uint32_t height, SColor4 background);

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

    void Disc(SPoint2 center, float radius, SColor4 color);
    // An ellipse, its colour running from top (color) to bottom (bottomColor).
    void Ellipse(SPoint2 center, float rx, float ry, SColor4 color, SColor4 bottomColor);
    void Ring(SPoint2 center, float radius, float width, SColor4 color);
    // A rectangle with rounded corners, its colour running from top (color)
    // to bottom (bottomColor).
    void Rect(SPoint2 min, SPoint2 max, float cornerRadius, SColor4 color, SColor4 bottomColor);
    // A simple polygon (either winding); fewer than three points draw nothing.
    void Polygon(const std::vector<SPoint2>& points, SColor4 color);
    // The union of simple polygons laid down as one shape, so overlaps do not
    // darken; the colour runs from the top of them all to their bottom.
    void Polygons(const std::vector<std::vector<SPoint2>>& polygons, SColor4 color, SColor4 bottomColor);
    // Seeded puffs along a flat base centred on base, biggest in the middle.
    void Cloud(SPoint2 base, float width, uint32_t puffs, uint32_t seed, SColor4 color, SColor4 bottomColor);
    // Hills from around row y down to the bottom edge, their outline a sum of
    // a few seeded waves (waves across the width) swinging by amplitude.
    void Ridge(float y, float amplitude, float waves, uint32_t seed, SColor4 color, SColor4 bottomColor);
    // A soft radial light: the colour's alpha at the centre, none at the radius.
    void Glow(SPoint2 center, float radius, SColor4 color);
    // A vertical gradient across the whole width between rows y0 and y1.
    void Sky(float y0, float y1, SColor4 top, SColor4 bottom);
    // Count seeded single-pixel stars above row lowest; the brightest get a
    // soft cross.
    void Stars(uint32_t count, uint32_t seed, float lowest, SColor4 color);
    // Seeded fine noise lightening and darkening every pixel by up to amount.
    void Grain(float amount, uint32_t seed);
    // Darkens towards the corners by up to amount.
    void Vignette(float amount);
    // Coverage in 0..1 for each pixel of a width x height block placed with
    // its top-left corner at (x, y): how text glyphs are laid down.
    void Coverage(int32_t x, int32_t y, uint32_t width, uint32_t height, const uint8_t* coverage,
                  int32_t pitch, SColor4 color);

    // Width * height RGBA (or RGB) bytes, rows bottom first as .tex wants.
    std::vector<uint8_t> GetTexPixels(bool alpha) const;
    // Top row first, RGBA: for PNG previews.
    std::vector<uint8_t> GetRGBA() const;

  private:
    template <class Distance> void Fill(float minX, float minY, float maxX, float maxY, SColor4 color, Distance&& d);
    void Blend(uint32_t x, uint32_t y, SColor4 color, float coverage);

    uint32_t m_width, m_height;
    std::vector<SColor4> m_pixels; // top row first
};
} // namespace ModelKit
