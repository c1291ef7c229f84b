#pragma once
// CPictureCanvas: a small 2D painter for the demo content's interface
// pictures (logos, splash screens, the cursor, the loading wheel's spoke).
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

class CPictureCanvas
{
  public:
    CPictureCanvas(uint32_t width, uint32_t height, SColor4 background);

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

    void Disc(SPoint2 center, float radius, SColor4 color);
    void Ring(SPoint2 center, float radius, float width, SColor4 color);
    // A rectangle with rounded corners, its colour running from top (color)
    // to bottom (bottomColor).
    void Rect(SPoint2 min, SPoint2 max, float cornerRadius, SColor4 color, SColor4 bottomColor);
    // A simple polygon (either winding); fewer than three points draw nothing.
    void Polygon(const std::vector<SPoint2>& points, SColor4 color);
    // A soft radial light: the colour's alpha at the centre, none at the radius.
    void Glow(SPoint2 center, float radius, SColor4 color);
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
