/*
 * Paints pictures on a canvas of float RGBA pixels, stored top row first, with y growing downward.
 * Shapes are drawn through Fill: each shape passes a callback that returns, for a pixel centre, a
 * colour and a signed distance to its edge (negative inside). Fill turns that distance into
 * anti-aliased coverage and composites the colour with Blend. Clouds and ridges build polygon
 * outlines and hand them to Polygons, while the sky, stars, grain, vignette and coverage masks
 * work on pixels directly. Pixels are clamped to 0..1 only on output, by GetTexPixels (bottom row
 * first) or GetRGBA (top row first).
 */
#include "tools/assetlib/PictureCanvas.h"

#include <algorithm>
#include <cmath>

namespace ModelKit
{
namespace
{
float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

uint8_t ToByte(float v)
{
    // Clamps, then rounds to the nearest of 0..255, so values pushed outside 0..1 by Grain come
    // out as 0 or 255.
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

constexpr float kPi = 3.14159265f;

// Works component-wise; a t outside 0..1 would extrapolate, so callers clamp it.
SColor4 Lerp(SColor4 a, SColor4 b, float t)
{
    return SColor4{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

std::vector<SPoint2> EllipseOutline(SPoint2 center, float rx, float ry)
{
    // A closed outline of 96 points, whose last point joins the first when Polygons walks the
    // edges.
    constexpr int kSteps = 96;
    std::vector<SPoint2> points(kSteps);
    for (int i = 0; i < kSteps; ++i)
    {
        const float angle = 2.0f * kPi * float(i) / kSteps;
        points[size_t(i)] = SPoint2{center.x + rx * std::cos(angle), center.y + ry * std::sin(angle)};
    }
    return points;
}

float SegmentDistance(SPoint2 p, SPoint2 a, SPoint2 b)
{
    float abx = b.x - a.x, aby = b.y - a.y;
    float apx = p.x - a.x, apy = p.y - a.y;
    float len2 = abx * abx + aby * aby;
    // t is where p projects onto ab, clamped to the segment; a zero-length segment measures the
    // distance to a.
    float t = len2 > 0.0f ? Clamp01((apx * abx + apy * aby) / len2) : 0.0f;
    float dx = apx - t * abx, dy = apy - t * aby;
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

float SeededRandom01(uint32_t seed, uint32_t index)
{
    // The low 24 bits divided by 2^24 give a value in [0, 1) that a float holds exactly, and the
    // same seed and index always give the same value.
    return float(MixBits(seed * 0x9E3779B9u + index) & 0xFFFFFF) / float(0x1000000);
}

CPictureCanvas::CPictureCanvas(uint32_t width, uint32_t height, SColor4 background)
    : m_width(width), m_height(height), m_pixels(size_t(width) * height, background)
{
}

// Composites with straight-alpha "over". E.g. a = 0.5 over an opaque pixel gives alpha 1 and an
// even mix, while over a fully transparent pixel it gives alpha 0.5 and the source colour. x and y
// must lie inside the canvas, because Blend does not check them.
void CPictureCanvas::Blend(uint32_t x, uint32_t y, SColor4 color, float coverage)
{
    float a = Clamp01(color.a * coverage);
    if (a <= 0.0f) return;
    SColor4& dst = m_pixels[size_t(y) * m_width + x];
    float outA = a + dst.a * (1.0f - a);
    if (outA <= 0.0f) return;
    auto mix = [&](float s, float d) { return (s * a + d * dst.a * (1.0f - a)) / outA; };
    dst = SColor4{mix(color.r, dst.r), mix(color.g, dst.g), mix(color.b, dst.b), outA};
}

template <class Distance>
void CPictureCanvas::Fill(float minX, float minY, float maxX, float maxY, SColor4 color, Distance&& distance)
{
    // The box grows by one pixel on each side so that the anti-aliased rim just outside the shape
    // is reached, and it is clamped to the canvas. A box wholly off the canvas leaves x0 > x1 or
    // y0 > y1 and draws nothing.
    int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(minX - 1.0f)));
    int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(minY - 1.0f)));
    int32_t x1 = std::min(static_cast<int32_t>(m_width) - 1, static_cast<int32_t>(std::ceil(maxX + 1.0f)));
    int32_t y1 = std::min(static_cast<int32_t>(m_height) - 1, static_cast<int32_t>(std::ceil(maxY + 1.0f)));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            SPoint2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            float d = 0.0f;
            SColor4 c = distance(p, &d);
            // Coverage is 0.5 - d: full for d ≤ -0.5, none for d ≥ 0.5, and half on the edge
            // itself.
            Blend(static_cast<uint32_t>(x), static_cast<uint32_t>(y), c, Clamp01(0.5f - d));
        }
    (void)color;
}

void CPictureCanvas::Disc(SPoint2 center, float radius, SColor4 color)
{
    Ellipse(center, radius, radius, color, color);
}

void CPictureCanvas::Ellipse(SPoint2 center, float rx, float ry, SColor4 color, SColor4 bottomColor)
{
    // Skips negative or NaN radii and flat ellipses with one zero radius; a circle of radius 0
    // still passes.
    if (!(rx >= 0.0f) || !(ry >= 0.0f) || (rx != ry && std::min(rx, ry) <= 0.0f)) return;
    // top and height set the vertical gradient: color at the top edge, bottomColor at the bottom
    // edge.
    const float top = center.y - ry, height = 2.0f * ry;
    Fill(center.x - rx, center.y - ry, center.x + rx, center.y + ry, color,
         [&](SPoint2 p, float* d)
         {
             const float dx = p.x - center.x, dy = p.y - center.y;
             if (rx == ry) *d = std::hypot(dx, dy) - rx;
             else
             {
                 // The implicit function over its gradient: a distance good
                 // to well under a pixel near the rim, which is all the
                 // anti-aliasing needs.
                 const float k = std::hypot(dx / rx, dy / ry);
                 // The gradient length of the implicit function; at the exact centre it is 0, and
                 // the pixel is treated as deep inside.
                 const float g = std::hypot(dx / (rx * rx), dy / (ry * ry));
                 *d = g > 0.0f ? (k - 1.0f) * k / g : -std::min(rx, ry);
             }
             return Lerp(color, bottomColor, Clamp01((p.y - top) / height));
         });
}

void CPictureCanvas::Ring(SPoint2 center, float radius, float width, SColor4 color)
{
    // The distance is to the circle of this radius, minus half the width. E.g. radius 10 and width
    // 2 fully cover pixels within 0.5 of the circle and nothing 1.5 or more away from it.
    float outer = radius + width * 0.5f;
    Fill(center.x - outer, center.y - outer, center.x + outer, center.y + outer, color,
         [&](SPoint2 p, float* d)
         {
             *d = std::fabs(std::hypot(p.x - center.x, p.y - center.y) - radius) - width * 0.5f;
             return color;
         });
}

void CPictureCanvas::Rect(SPoint2 min, SPoint2 max, float cornerRadius, SColor4 color, SColor4 bottomColor)
{
    float hx = (max.x - min.x) * 0.5f, hy = (max.y - min.y) * 0.5f;
    if (hx <= 0.0f || hy <= 0.0f) return;
    // The corner radius is kept between 0 and the smaller half side. E.g. a 10 x 4 box asked for
    // radius 5 gets 2, which makes its short ends half circles.
    float r = std::min({std::max(cornerRadius, 0.0f), hx, hy});
    SPoint2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
    Fill(min.x, min.y, max.x, max.y, color,
         [&](SPoint2 p, float* d)
         {
             // Rounded-box distance: the distance to the box shrunk by r, minus r, so the corners
             // round with radius r.
             float qx = std::fabs(p.x - c.x) - (hx - r), qy = std::fabs(p.y - c.y) - (hy - r);
             *d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
             float t = Clamp01((p.y - min.y) / (max.y - min.y));
             return SColor4{color.r + (bottomColor.r - color.r) * t, color.g + (bottomColor.g - color.g) * t,
                            color.b + (bottomColor.b - color.b) * t, color.a + (bottomColor.a - color.a) * t};
         });
}

void CPictureCanvas::Polygon(const std::vector<SPoint2>& points, SColor4 color)
{
    Polygons({points}, color, color);
}

void CPictureCanvas::Polygons(const std::vector<std::vector<SPoint2>>& polygons, SColor4 color,
                              SColor4 bottomColor)
{
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    struct SShape
    {
        const std::vector<SPoint2>* points;
        float minX, minY, maxX, maxY;
    };
    std::vector<SShape> shapes;
    for (const std::vector<SPoint2>& points : polygons)
    {
        // Outlines of fewer than 3 points enclose nothing and are dropped; if none remains,
        // nothing is drawn.
        if (points.size() < 3) continue;
        SShape shape{&points, 1e30f, 1e30f, -1e30f, -1e30f};
        for (const SPoint2& p : points)
        {
            shape.minX = std::min(shape.minX, p.x), shape.maxX = std::max(shape.maxX, p.x);
            shape.minY = std::min(shape.minY, p.y), shape.maxY = std::max(shape.maxY, p.y);
        }
        minX = std::min(minX, shape.minX), maxX = std::max(maxX, shape.maxX);
        minY = std::min(minY, shape.minY), maxY = std::max(maxY, shape.maxY);
        shapes.push_back(shape);
    }
    if (shapes.empty()) return;
    Fill(minX, minY, maxX, maxY, color,
         [&](SPoint2 p, float* d)
         {
             // The union's signed distance is the least of the polygons'
             // own, so outlines inside another polygon leave no seam.
             float nearest = 1e30f;
             for (const SShape& shape : shapes)
             {
                 // A pixel a whole pixel away from a polygon's box gets no
                 // coverage from it: skipping it keeps big clouds cheap.
                 if (p.x < shape.minX - 1.0f || p.x > shape.maxX + 1.0f || p.y < shape.minY - 1.0f ||
                     p.y > shape.maxY + 1.0f)
                     continue;
                 const std::vector<SPoint2>& points = *shape.points;
                 float best = 1e30f;
                 bool inside = false;
                 for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
                 {
                     const SPoint2 a = points[i], b = points[j];
                     best = std::min(best, SegmentDistance(p, a, b));
                     // Even-odd crossing test along a horizontal ray. The division only runs when
                     // a.y and b.y sit on opposite sides of p.y, so it never divides by zero.
                     if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                         inside = !inside;
                 }
                 // Negative inside, as Fill expects.
                 nearest = std::min(nearest, inside ? -best : best);
             }
             *d = nearest;
             // The gradient runs over the union's box, not over each polygon's own box.
             return maxY > minY ? Lerp(color, bottomColor, Clamp01((p.y - minY) / (maxY - minY))) : color;
         });
}

void CPictureCanvas::Cloud(SPoint2 base, float width, uint32_t puffs, uint32_t seed, SColor4 color,
                           SColor4 bottomColor)
{
    // NaN or non-positive widths, and zero puffs, draw nothing.
    if (!(width > 0.0f) || puffs == 0) return;
    std::vector<std::vector<SPoint2>> shapes;
    const float step = width / float(puffs);
    for (uint32_t i = 0; i < puffs; ++i)
    {
        const float u = (float(i) + 0.5f) / float(puffs); // 0..1 along the cloud
        // Puffs swell toward the middle: sin(u·π) is 1 at u = 0.5, which gives 1.6 times step,
        // against about 0.7 at the ends. That size is then scaled by a seeded factor in 0.8..1.2.
        const float size = step * (0.7f + 0.9f * std::sin(u * kPi)) * (0.8f + 0.4f * SeededRandom01(seed, i));
        const float x = base.x - width / 2 + (float(i) + 0.5f) * step;
        // Centres sit above base, since y grows downward, so the puffs rise from a common bottom.
        shapes.push_back(EllipseOutline({x, base.y - size * 0.45f}, size * 0.75f, size * 0.6f));
    }
    // A flat ellipse along the base joins the puffs into one outline.
    shapes.push_back(EllipseOutline(base, width * 0.55f, step * 0.45f));
    Polygons(shapes, color, bottomColor);
}

void CPictureCanvas::Ridge(float y, float amplitude, float waves, uint32_t seed, SColor4 color,
                           SColor4 bottomColor)
{
    float phase[3];
    // Three octaves, each twice the frequency of the one before. The weights sum to 1.65, so
    // dividing by 1.65 keeps the crest within amplitude of y.
    const float weight[3] = {1.0f, 0.45f, 0.2f};
    for (int i = 0; i < 3; ++i)
        phase[i] = SeededRandom01(seed, uint32_t(i)) * 2.0f * kPi;
    constexpr int kSteps = 160;
    std::vector<SPoint2> points;
    points.reserve(kSteps + 3);
    for (int i = 0; i <= kSteps; ++i)
    {
        const float u = float(i) / kSteps;
        float h = 0.0f;
        for (int k = 0; k < 3; ++k)
            h += weight[k] * std::sin(u * waves * 2.0f * kPi * float(1 << k) * 1.37f + phase[k]);
        // 161 points spanning the whole canvas width.
        points.push_back(SPoint2{u * float(m_width), y - amplitude * h / 1.65f});
    }
    // Below the bottom edge, so the hills have no lit rim there.
    points.push_back(SPoint2{float(m_width), float(m_height) + 1.0f});
    points.push_back(SPoint2{0.0f, float(m_height) + 1.0f});
    Polygons({points}, color, bottomColor);
}

void CPictureCanvas::Glow(SPoint2 center, float radius, SColor4 color)
{
    if (radius <= 0.0f) return;
    Fill(center.x - radius, center.y - radius, center.x + radius, center.y + radius, color,
         [&](SPoint2 p, float* d)
         {
             // f falls from 1 at the centre to 0 at the radius, and alpha follows f squared, so
             // half way out the glow has a quarter of color's alpha.
             float f = 1.0f - Clamp01(std::hypot(p.x - center.x, p.y - center.y) / radius);
             *d = -1.0f; // full coverage: the falloff is in the alpha
             return SColor4{color.r, color.g, color.b, color.a * f * f};
         });
}

void CPictureCanvas::Sky(float y0, float y1, SColor4 top, SColor4 bottom)
{
    for (uint32_t y = 0; y < m_height; ++y)
    {
        const float py = float(y) + 0.5f;
        // Only rows whose centre lies in y0..y1 are painted; when the two bounds are equal, the
        // top colour is used.
        if (py < y0 || py > y1) continue;
        const SColor4 c = Lerp(top, bottom, y1 > y0 ? (py - y0) / (y1 - y0) : 0.0f);
        for (uint32_t x = 0; x < m_width; ++x)
            Blend(x, y, c, 1.0f);
    }
}

void CPictureCanvas::Stars(uint32_t count, uint32_t seed, float lowest, SColor4 color)
{
    // Stars land in the rows above lowest, capped at the canvas height; a zero or NaN value leaves
    // nothing to draw.
    const float rows = std::min(lowest, float(m_height));
    if (!(rows > 0.0f)) return;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each star uses indices 3i, 3i+1 and 3i+2, so star i stays in place whatever count is.
        const uint32_t x = uint32_t(SeededRandom01(seed, i * 3) * float(m_width));
        const uint32_t y = uint32_t(SeededRandom01(seed, i * 3 + 1) * rows);
        if (x >= m_width || y >= m_height) continue;
        const float brightness = 0.3f + 0.7f * SeededRandom01(seed, i * 3 + 2);
        Blend(x, y, color, brightness);
        // Bright stars get a plus of four neighbours at 0.35 of their brightness, each neighbour
        // checked against the canvas edges.
        if (brightness > 0.85f)
        {
            const float arm = brightness * 0.35f;
            if (x > 0) Blend(x - 1, y, color, arm);
            if (x + 1 < m_width) Blend(x + 1, y, color, arm);
            if (y > 0) Blend(x, y - 1, color, arm);
            if (y + 1 < m_height) Blend(x, y + 1, color, arm);
        }
    }
}

void CPictureCanvas::Grain(float amount, uint32_t seed)
{
    for (uint32_t y = 0; y < m_height; ++y)
        for (uint32_t x = 0; x < m_width; ++x)
        {
            // The same offset, in -amount..amount, is added to r, g and b. Alpha is untouched, and
            // nothing is clamped until output.
            const float n = (SeededRandom01(seed, y * m_width + x) - 0.5f) * 2.0f * amount;
            SColor4& p = m_pixels[size_t(y) * m_width + x];
            p.r += n, p.g += n, p.b += n;
        }
}

void CPictureCanvas::Vignette(float amount)
{
    const float cx = float(m_width) / 2, cy = float(m_height) / 2;
    for (uint32_t y = 0; y < m_height; ++y)
        for (uint32_t x = 0; x < m_width; ++x)
        {
            // dx and dy run from -1 to 1 across the canvas. Halving the sum of their squares makes
            // d reach 1 only in the corners, where pixels are darkened by 1 - amount, while the
            // centre keeps nearly its full colour.
            const float dx = (float(x) + 0.5f - cx) / cx, dy = (float(y) + 0.5f - cy) / cy;
            const float d = std::min(1.0f, (dx * dx + dy * dy) / 2.0f);
            const float k = 1.0f - amount * d * d;
            SColor4& p = m_pixels[size_t(y) * m_width + x];
            p.r *= k, p.g *= k, p.b *= k;
        }
}

void CPictureCanvas::Coverage(int32_t x, int32_t y, uint32_t width, uint32_t height, const uint8_t* coverage,
                              int32_t pitch, SColor4 color)
{
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t col = 0; col < width; ++col)
        {
            int64_t px = int64_t(x) + col, py = int64_t(y) + row;
            // Mask pixels that fall outside the canvas are skipped; pitch is the row stride of
            // coverage in bytes and can differ from width.
            if (px < 0 || py < 0 || px >= m_width || py >= m_height) continue;
            float c = coverage[int64_t(row) * pitch + col] / 255.0f;
            Blend(static_cast<uint32_t>(px), static_cast<uint32_t>(py), color, c);
        }
}

std::vector<uint8_t> CPictureCanvas::GetTexPixels(bool alpha) const
{
    std::vector<uint8_t> out;
    out.reserve(size_t(m_width) * m_height * (alpha ? 4 : 3));
    // row counts down from the last row, so the bottom row is written first, and the loop ends
    // after row 0 without wrapping.
    for (uint32_t row = m_height; row-- > 0;)
        for (uint32_t x = 0; x < m_width; ++x)
        {
            const SColor4& p = m_pixels[size_t(row) * m_width + x];
            out.push_back(ToByte(p.r));
            out.push_back(ToByte(p.g));
            out.push_back(ToByte(p.b));
            if (alpha) out.push_back(ToByte(p.a));
        }
    return out;
}

std::vector<uint8_t> CPictureCanvas::GetRGBA() const
{
    std::vector<uint8_t> out;
    out.reserve(m_pixels.size() * 4);
    // Writes the top row first, in storage order, always with four channels.
    for (const SColor4& p : m_pixels)
    {
        out.push_back(ToByte(p.r));
        out.push_back(ToByte(p.g));
        out.push_back(ToByte(p.b));
        out.push_back(ToByte(p.a));
    }
    return out;
}
} // namespace ModelKit
