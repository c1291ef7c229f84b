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
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

float SegmentDistance(SPoint2 p, SPoint2 a, SPoint2 b)
{
    float abx = b.x - a.x, aby = b.y - a.y;
    float apx = p.x - a.x, apy = p.y - a.y;
    float len2 = abx * abx + aby * aby;
    float t = len2 > 0.0f ? Clamp01((apx * abx + apy * aby) / len2) : 0.0f;
    float dx = apx - t * abx, dy = apy - t * aby;
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

CPictureCanvas::CPictureCanvas(uint32_t width, uint32_t height, SColor4 background)
    : m_width(width), m_height(height), m_pixels(size_t(width) * height, background)
{
}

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
            Blend(static_cast<uint32_t>(x), static_cast<uint32_t>(y), c, Clamp01(0.5f - d));
        }
    (void)color;
}

void CPictureCanvas::Disc(SPoint2 center, float radius, SColor4 color)
{
    Fill(center.x - radius, center.y - radius, center.x + radius, center.y + radius, color,
         [&](SPoint2 p, float* d)
         {
             *d = std::hypot(p.x - center.x, p.y - center.y) - radius;
             return color;
         });
}

void CPictureCanvas::Ring(SPoint2 center, float radius, float width, SColor4 color)
{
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
    float r = std::min({std::max(cornerRadius, 0.0f), hx, hy});
    SPoint2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
    Fill(min.x, min.y, max.x, max.y, color,
         [&](SPoint2 p, float* d)
         {
             float qx = std::fabs(p.x - c.x) - (hx - r), qy = std::fabs(p.y - c.y) - (hy - r);
             *d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
             float t = Clamp01((p.y - min.y) / (max.y - min.y));
             return SColor4{color.r + (bottomColor.r - color.r) * t, color.g + (bottomColor.g - color.g) * t,
                            color.b + (bottomColor.b - color.b) * t, color.a + (bottomColor.a - color.a) * t};
         });
}

void CPictureCanvas::Polygon(const std::vector<SPoint2>& points, SColor4 color)
{
    if (points.size() < 3) return;
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const SPoint2& p : points)
    {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const size_t n = points.size();
    Fill(minX, minY, maxX, maxY, color,
         [&](SPoint2 p, float* d)
         {
             float best = 1e30f;
             bool inside = false;
             for (size_t i = 0, j = n - 1; i < n; j = i++)
             {
                 const SPoint2 a = points[i], b = points[j];
                 best = std::min(best, SegmentDistance(p, a, b));
                 if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                     inside = !inside;
             }
             *d = inside ? -best : best;
             return color;
         });
}

void CPictureCanvas::Glow(SPoint2 center, float radius, SColor4 color)
{
    if (radius <= 0.0f) return;
    Fill(center.x - radius, center.y - radius, center.x + radius, center.y + radius, color,
         [&](SPoint2 p, float* d)
         {
             float f = 1.0f - Clamp01(std::hypot(p.x - center.x, p.y - center.y) / radius);
             *d = -1.0f; // full coverage: the falloff is in the alpha
             return SColor4{color.r, color.g, color.b, color.a * f * f};
         });
}

void CPictureCanvas::Coverage(int32_t x, int32_t y, uint32_t width, uint32_t height, const uint8_t* coverage,
                              int32_t pitch, SColor4 color)
{
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t col = 0; col < width; ++col)
        {
            int64_t px = int64_t(x) + col, py = int64_t(y) + row;
            if (px < 0 || py < 0 || px >= m_width || py >= m_height) continue;
            float c = coverage[int64_t(row) * pitch + col] / 255.0f;
            Blend(static_cast<uint32_t>(px), static_cast<uint32_t>(py), color, c);
        }
}

std::vector<uint8_t> CPictureCanvas::GetTexPixels(bool alpha) const
{
    std::vector<uint8_t> out;
    out.reserve(size_t(m_width) * m_height * (alpha ? 4 : 3));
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
