/*
 * Turns a definition-block recipe into an RGB picture. PaintPicture checks the size and design
 * units, builds a CCanvas that starts opaque black, then hands each child of LAYERS in order to
 * PaintLayer, which reads that layer's keys and paints into the canvas. Filled shapes become
 * polygons in design units that CCanvas::FillPolygons scales to pixels and rasterises with 4 x 4
 * sub-samples per pixel. Skies, glows and stars blend straight into pixels, while grain and the
 * vignette edit colour values directly. Seeded effects draw from Random01, and ToImage clamps and
 * rounds at the end.
 */
#include "tools/assetlib/PicturePainter.h"

#include "core/defblock/DefBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// 4 x 4 = 16 sub-samples per pixel, so a pixel's coverage moves in steps of 1/16.
constexpr int kSub = 4; // sub-samples per pixel along each axis
constexpr float kPi = 3.14159265f;

// Colour with straight alpha in 0..1; the default is opaque black, which is also what a fresh
// canvas holds.
struct SRgba
{
    float r = 0, g = 0, b = 0, a = 1;
};

struct SPoint
{
    float x, y;
};

// Value of one hex digit, or -1 for any other character, so ParseColor can reject it.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts '#' followed by exactly six or eight hex digits; with six, alpha stays 1. For example
// "#FF8000" gives r 1, g 128/255 (about 0.5), b 0, a 1. On failure out is left unchanged.
bool ParseColor(const char* text, SRgba* out)
{
    if (!text || text[0] != '#') return false;
    const size_t length = std::strlen(text + 1);
    if (length != 6 && length != 8) return false;
    float channels[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < length / 2; ++i)
    {
        const int high = HexDigit(text[1 + 2 * i]), low = HexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return false;
        channels[i] = float(high * 16 + low) / 255.0f;
    }
    *out = SRgba{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// Integer bit mixer: xor-shift and multiply rounds make nearby inputs give unrelated outputs.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Keeps the low 24 bits of the hash and divides by 2^24. 24 bits fit a float's mantissa exactly,
// so the result is at most 1 - 2^-24 and never rounds up to 1. The seed is spread by a multiply
// before the index is added, so different seeds give different sequences.
float Random01(uint32_t seed, uint32_t index)
{
    return float(Hash(seed * 0x9E3779B9u + index) & 0xFFFFFF) / float(0x1000000);
}

// RGB pixel store, top row first, with a scale from design units to pixels. m_coverage holds one
// float per pixel, but FillPolygons only uses each row as scratch while it paints that row.
class CCanvas
{
  public:
    // Scale is pixels per design unit: a width of 512 with unitsX 256 gives m_scaleX 2.
    CCanvas(uint32_t width, uint32_t height, float unitsX, float unitsY)
        : m_width(width), m_height(height), m_scaleX(float(width) / unitsX), m_scaleY(float(height) / unitsY),
          m_pixels(size_t(width) * height), m_coverage(size_t(width) * height)
    {
    }

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    float ToPixelX(float x) const { return x * m_scaleX; }
    float ToPixelY(float y) const { return y * m_scaleY; }
    float ToUnitsY(float py) const { return py / m_scaleY; }
    // No bounds check: callers keep x < width and y < height.
    SRgba& At(uint32_t x, uint32_t y) { return m_pixels[size_t(y) * m_width + x]; }

    // Moves the pixel towards c by c.a times coverage, clamped to 0..1. The pixel's own alpha is
    // never changed, because only RGB reaches the output.
    void Blend(uint32_t x, uint32_t y, const SRgba& c, float coverage)
    {
        const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        SRgba& p = At(x, y);
        p.r += (c.r - p.r) * a;
        p.g += (c.g - p.g) * a;
        p.b += (c.b - p.b) * a;
    }

    // Fills the union of polygons (design units, each even-odd) with
    // anti-aliased edges; the colour may run from top to bottom of the shape.
    void FillPolygons(const std::vector<std::vector<SPoint>>& polygons, const SRgba& top, const SRgba& bottom)
    {
        // Polygons in pixel coordinates. Those with fewer than three points are dropped and do not
        // count towards the vertical extent.
        std::vector<std::vector<SPoint>> pixels;
        float minY = 1e30f, maxY = -1e30f;
        for (const std::vector<SPoint>& polygon : polygons)
        {
            if (polygon.size() < 3) continue;
            std::vector<SPoint> p(polygon.size());
            for (size_t i = 0; i < polygon.size(); ++i)
            {
                p[i] = SPoint{ToPixelX(polygon[i].x), ToPixelY(polygon[i].y)};
                minY = std::min(minY, p[i].y);
                maxY = std::max(maxY, p[i].y);
            }
            pixels.push_back(std::move(p));
        }
        if (pixels.empty()) return;
        // Rows touched by the union's vertical extent, clipped to the canvas. A shape wholly above
        // or below the canvas leaves rowFrom > rowTo and draws nothing.
        const int rowFrom = std::max(0, int(std::floor(minY)));
        const int rowTo = std::min(int(m_height) - 1, int(std::ceil(maxY)));
        if (rowFrom > rowTo) return;
        const int subColumns = int(m_width) * kSub;
        // One flag per sub-column for the current sub-scanline, shared by every polygon. A
        // sub-sample covered twice still counts once, which is why overlaps in a union do not
        // darken.
        std::vector<uint8_t> mask(static_cast<size_t>(subColumns));
        std::vector<float> crossings;
        const float weight = 1.0f / float(kSub * kSub);
        for (int row = rowFrom; row <= rowTo; ++row)
        {
            float* line = m_coverage.data() + size_t(row) * m_width;
            std::fill(line, line + m_width, 0.0f);
            for (int s = 0; s < kSub; ++s)
            {
                // Sub-scanline centres at row + 0.125, 0.375, 0.625 and 0.875.
                const float y = float(row) + (float(s) + 0.5f) / kSub;
                std::fill(mask.begin(), mask.end(), uint8_t(0));
                for (const std::vector<SPoint>& p : pixels)
                {
                    crossings.clear();
                    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                    {
                        const SPoint& a = p[i];
                        const SPoint& b = p[j];
                        // Half-open test: an edge counts only if exactly one end is at or above y.
                        // A vertex lying on the scanline is therefore not crossed twice, and
                        // horizontal edges are skipped, avoiding a divide by zero.
                        if ((a.y <= y) == (b.y <= y)) continue;
                        crossings.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
                    }
                    std::sort(crossings.begin(), crossings.end());
                    // Sorted crossings pair up even-odd: inside from the first to the second,
                    // outside until the third, and so on. A stray odd last crossing is ignored.
                    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
                    {
                        // Sub-columns whose centres lie inside the span.
                        const int from = std::max(0, int(std::ceil(crossings[k] * kSub - 0.5f)));
                        // Sub-column c has centre (c + 0.5) / 4 and is taken when crossings[k] <=
                        // centre < crossings[k + 1]. For a span from 1.0 to 2.0, from = ceil(3.5)
                        // = 4 and to = ceil(7.5) = 8, marking sub-columns 4 to 7, which is exactly
                        // pixel 1.
                        const int to = std::min(subColumns, int(std::ceil(crossings[k + 1] * kSub - 0.5f)));
                        for (int c = from; c < to; ++c)
                            mask[size_t(c)] = 1;
                    }
                }
                // Each marked sub-sample adds 1/16 to its pixel, so a pixel fully inside reaches 1
                // after all four sub-scanlines.
                for (int c = 0; c < subColumns; ++c)
                    if (mask[size_t(c)]) line[c / kSub] += weight;
            }
            // Gradient position comes from the row centre within the whole union's pixel extent,
            // so every polygon in one call shares one top-to-bottom run. A shape with no height
            // uses the top colour.
            const float t = maxY > minY ? std::clamp((float(row) + 0.5f - minY) / (maxY - minY), 0.0f, 1.0f) : 0.0f;
            const SRgba color{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                              top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
            // Blended once per pixel per row, after all sub-samples are summed, so partial
            // coverage scales the colour's alpha instead of stacking.
            for (uint32_t x = 0; x < m_width; ++x)
                if (line[x] > 0.0f) Blend(x, uint32_t(row), color, line[x]);
        }
    }
    void FillPolygon(const std::vector<SPoint>& points, const SRgba& top, const SRgba& bottom)
    {
        FillPolygons({points}, top, bottom);
    }

    // RGB bytes, rows top first as stored. Each channel is clamped to 0..1 and rounded, which also
    // settles values pushed out of range by grain; alpha is dropped.
    SImage ToImage() const
    {
        SImage image;
        image.width = m_width;
        image.height = m_height;
        image.channels = 3;
        image.pixels.resize(size_t(m_width) * m_height * 3);
        for (size_t i = 0; i < m_pixels.size(); ++i)
        {
            const SRgba& p = m_pixels[i];
            image.pixels[i * 3 + 0] = uint8_t(std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255.0f));
            image.pixels[i * 3 + 1] = uint8_t(std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255.0f));
            image.pixels[i * 3 + 2] = uint8_t(std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255.0f));
        }
        return image;
    }

  private:
    uint32_t m_width, m_height;
    float m_scaleX, m_scaleY;
    std::vector<SRgba> m_pixels;
    std::vector<float> m_coverage;
};

// Uses fallback when the key is missing. A value that does not parse sets error, naming the key,
// and returns false.
bool ReadColor(const CDefBlock& layer, const char* key, const char* fallback, SRgba* out, std::string* error)
{
    const char* text = layer.GetString(key, fallback);
    if (ParseColor(text, out)) return true;
    *error = std::string(key) + " is not a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
    return false;
}

// Reads pairs separated by spaces or tabs. The comma must follow x directly, though strtof may
// skip whitespace before y. Any bad pair, any infinite or NaN value, or fewer than three points
// fails. For example "0,0 10,0 5,8" gives three points, while "0 ,0 10,0 5,8" fails.
bool ParsePoints(const char* text, std::vector<SPoint>* out)
{
    out->clear();
    const char* p = text;
    while (*p)
    {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        char* end = nullptr;
        const float x = std::strtof(p, &end);
        if (end == p || *end != ',') return false;
        p = end + 1;
        const float y = std::strtof(p, &end);
        if (end == p) return false;
        p = end;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        out->push_back(SPoint{x, y});
    }
    return out->size() >= 3;
}

// Closed 96-point polygon tracing the ellipse in design units; FillPolygons scales it to pixels
// later.
std::vector<SPoint> Ellipse(float cx, float cy, float rx, float ry)
{
    constexpr int kSteps = 96;
    std::vector<SPoint> points(kSteps);
    for (int i = 0; i < kSteps; ++i)
    {
        const float angle = 2.0f * kPi * float(i) / kSteps;
        points[size_t(i)] = SPoint{cx + rx * std::cos(angle), cy + ry * std::sin(angle)};
    }
    return points;
}

bool PaintLayer(CCanvas& canvas, const CDefBlock& layer, float unitsX, float unitsY, std::string* error)
{
    const std::string shape = layer.GetString("SHAPE", "");
    SRgba color, colorB;
    const bool filled =
        shape == "disc" || shape == "rect" || shape == "poly" || shape == "ridge" || shape == "cloud";
    // Colours are read up front only for shapes that use COLOR. COLOR_B falls back to COLOR, so a
    // shape without it is one flat colour.
    if (filled || shape == "glow" || shape == "stars")
    {
        if (!ReadColor(layer, "COLOR", "#FFFFFF", &color, error)) return false;
        colorB = color;
        if (layer.HasKey("COLOR_B") && !ReadColor(layer, "COLOR_B", "#FFFFFF", &colorB, error)) return false;
    }
    if (shape == "sky")
    {
        SRgba top, bottom;
        if (!ReadColor(layer, "TOP", "#000000", &top, error) || !ReadColor(layer, "BOTTOM", "#000000", &bottom, error))
            return false;
        // Y0 and Y1 become pixel rows. Rows whose centre lies between them are painted with full
        // coverage, so only the colours' alpha lets what is below show through. With unitsY 100
        // over 200 pixels and Y1 50, rows 0 to 99 are painted.
        const float y0 = canvas.ToPixelY(layer.GetFloat("Y0", 0.0f));
        const float y1 = canvas.ToPixelY(layer.GetFloat("Y1", unitsY));
        for (uint32_t y = 0; y < canvas.Height(); ++y)
        {
            const float py = float(y) + 0.5f;
            if (py < y0 || py > y1) continue;
            const float t = y1 > y0 ? (py - y0) / (y1 - y0) : 0.0f;
            const SRgba c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                          top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
            for (uint32_t x = 0; x < canvas.Width(); ++x)
                canvas.Blend(x, y, c, 1.0f);
        }
        return true;
    }
    if (shape == "glow")
    {
        const float cx = canvas.ToPixelX(layer.GetFloat("X", unitsX / 2));
        const float cy = canvas.ToPixelY(layer.GetFloat("Y", unitsY / 2));
        // The radius uses the X scale and the distance is measured in pixels, so the glow stays
        // round in pixels even when the design units are not square.
        const float radius = canvas.ToPixelX(layer.GetFloat("RADIUS", unitsX / 4));
        // A zero, negative or NaN radius paints nothing but is not an error.
        if (!(radius > 0.0f)) return true;
        for (uint32_t y = 0; y < canvas.Height(); ++y)
            for (uint32_t x = 0; x < canvas.Width(); ++x)
            {
                const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
                const float d = std::sqrt(dx * dx + dy * dy) / radius;
                if (d >= 1.0f) continue;
                // Quadratic falloff: halfway out, the coverage is 0.25 of the colour's alpha,
                // falling to 0 at the radius.
                const float falloff = (1.0f - d) * (1.0f - d);
                canvas.Blend(x, y, color, falloff);
            }
        return true;
    }
    if (shape == "disc")
    {
        // RADIUS, default 50 design units, is only the fallback for RX and RY.
        const float radius = layer.GetFloat("RADIUS", 50.0f);
        canvas.FillPolygon(Ellipse(layer.GetFloat("X", unitsX / 2), layer.GetFloat("Y", unitsY / 2),
                                   layer.GetFloat("RX", radius), layer.GetFloat("RY", radius)),
                           color, colorB);
        return true;
    }
    if (shape == "cloud")
    {
        // Puffs along a flat base, biggest in the middle, drawn as one shape
        // so that their overlaps do not darken.
        const float cx = layer.GetFloat("X", unitsX / 2), cy = layer.GetFloat("Y", unitsY / 2);
        const float width = layer.GetFloat("WIDTH", 160.0f);
        const uint32_t puffs = std::clamp<uint32_t>(layer.GetUInt("PUFFS", 5), 1, 32);
        const uint32_t seed = layer.GetUInt("SEED", 1);
        std::vector<std::vector<SPoint>> shapes;
        const float step = width / float(puffs);
        for (uint32_t i = 0; i < puffs; ++i)
        {
            const float u = (float(i) + 0.5f) / float(puffs); // 0..1 along the cloud
            // Sizes follow a sine hump along the cloud, scaled by a seeded factor of 0.8 to 1.2.
            // With WIDTH 160 and 5 puffs, step is 32; before the random factor the middle puff is
            // 32 * 1.6 = 51.2 and the end puffs are 32 * (0.7 + 0.9 * 0.31), about 31.
            const float size = step * (0.7f + 0.9f * std::sin(u * kPi)) * (0.8f + 0.4f * Random01(seed, i));
            const float x = cx - width / 2 + (float(i) + 0.5f) * step;
            // Each puff is raised by 0.45 of its size but has a vertical radius of 0.6, so its
            // bottom dips 0.15 of its size below the base; the flat ellipse added after the loop
            // fills in there.
            shapes.push_back(Ellipse(x, cy - size * 0.45f, size * 0.75f, size * 0.6f));
        }
        // Flat base ellipse reaching 0.55 of WIDTH either side of the centre, slightly wider than
        // the row of puffs.
        shapes.push_back(Ellipse(cx, cy, width * 0.55f, step * 0.45f));
        canvas.FillPolygons(shapes, color, colorB);
        return true;
    }
    if (shape == "rect")
    {
        const float x0 = layer.GetFloat("X0", 0.0f), y0 = layer.GetFloat("Y0", 0.0f);
        const float x1 = layer.GetFloat("X1", unitsX), y1 = layer.GetFloat("Y1", unitsY);
        // Corners may be given in either order, because the even-odd fill does not depend on
        // winding.
        canvas.FillPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, color, colorB);
        return true;
    }
    if (shape == "poly")
    {
        std::vector<SPoint> points;
        if (!ParsePoints(layer.GetString("POINTS", ""), &points))
        {
            *error = "POINTS must hold at least three \"x,y\" pairs";
            return false;
        }
        canvas.FillPolygon(points, color, colorB);
        return true;
    }
    if (shape == "ridge")
    {
        const float base = layer.GetFloat("Y", unitsY * 0.75f);
        const float amplitude = layer.GetFloat("AMPLITUDE", 30.0f);
        // WAVES is clamped to 0.1..64. The first wave crosses the width WAVES * 1.37 times.
        const float waves = std::clamp(layer.GetFloat("WAVES", 3.0f), 0.1f, 64.0f);
        const uint32_t seed = layer.GetUInt("SEED", 1);
        // Weights 1, 0.45 and 0.2 sum to 1.65. Dividing by that keeps h within -1..1, so the
        // outline stays within AMPLITUDE of Y.
        float phase[3], weight[3] = {1.0f, 0.45f, 0.2f};
        for (int i = 0; i < 3; ++i)
            phase[i] = Random01(seed, uint32_t(i)) * 2.0f * kPi;
        constexpr int kSteps = 160;
        std::vector<SPoint> points;
        points.reserve(kSteps + 3);
        for (int i = 0; i <= kSteps; ++i)
        {
            const float u = float(i) / kSteps;
            float h = 0.0f;
            for (int k = 0; k < 3; ++k)
                h += weight[k] * std::sin(u * waves * 2.0f * kPi * float(1 << k) * 1.37f + phase[k]);
            // y grows downwards, so a positive h lifts the hills above the base.
            points.push_back(SPoint{u * unitsX, base - amplitude * h / 1.65f});
        }
        // Two points below the bottom edge close the outline, so the fill reaches the bottom of
        // the picture with no gap.
        points.push_back(SPoint{unitsX, unitsY + 1.0f});
        points.push_back(SPoint{0.0f, unitsY + 1.0f});
        canvas.FillPolygon(points, color, colorB);
        return true;
    }
    if (shape == "stars")
    {
        // COUNT is capped at 10000. Each star takes three consecutive random indices (x, y,
        // brightness), so the three streams never overlap.
        const uint32_t count = std::min<uint32_t>(layer.GetUInt("COUNT", 100), 10000);
        const uint32_t seed = layer.GetUInt("SEED", 1);
        const float lowest = canvas.ToPixelY(layer.GetFloat("Y1", unitsY));
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t x = uint32_t(Random01(seed, i * 3) * float(canvas.Width()));
            // Stars land between row 0 and Y1, and never below the canvas height.
            const uint32_t y = uint32_t(Random01(seed, i * 3 + 1) * std::min(lowest, float(canvas.Height())));
            // Skips any star that rounding places outside the canvas.
            if (x >= canvas.Width() || y >= canvas.Height()) continue;
            // Brightness runs from 0.3 to 1 and acts as coverage. Above 0.85, the four neighbours
            // get 0.35 of it, giving a soft cross clipped at the edges.
            const float brightness = 0.3f + 0.7f * Random01(seed, i * 3 + 2);
            canvas.Blend(x, y, color, brightness);
            // The brightest ones get a soft cross.
            if (brightness > 0.85f)
            {
                if (x > 0) canvas.Blend(x - 1, y, color, brightness * 0.35f);
                if (x + 1 < canvas.Width()) canvas.Blend(x + 1, y, color, brightness * 0.35f);
                if (y > 0) canvas.Blend(x, y - 1, color, brightness * 0.35f);
                if (y + 1 < canvas.Height()) canvas.Blend(x, y + 1, color, brightness * 0.35f);
            }
        }
        return true;
    }
    if (shape == "grain")
    {
        const float amount = std::clamp(layer.GetFloat("AMOUNT", 0.05f), 0.0f, 1.0f);
        const uint32_t seed = layer.GetUInt("SEED", 1);
        for (uint32_t y = 0; y < canvas.Height(); ++y)
            for (uint32_t x = 0; x < canvas.Width(); ++x)
            {
                // Noise is drawn for each pixel from its row-major index and added equally to R, G
                // and B, within -amount..amount. The result may leave 0..1 until ToImage clamps
                // it, and no colour or alpha is involved.
                const float n = (Random01(seed, y * canvas.Width() + x) - 0.5f) * 2.0f * amount;
                SRgba& p = canvas.At(x, y);
                p.r += n, p.g += n, p.b += n;
            }
        return true;
    }
    if (shape == "vignette")
    {
        const float amount = std::clamp(layer.GetFloat("AMOUNT", 0.4f), 0.0f, 1.0f);
        const float cx = float(canvas.Width()) / 2, cy = float(canvas.Height()) / 2;
        for (uint32_t y = 0; y < canvas.Height(); ++y)
            for (uint32_t x = 0; x < canvas.Width(); ++x)
            {
                // Offsets are normalised to about -1..1 from the centre. d is 0 at the centre,
                // about 0.5 at the middle of each edge and near 1 in the corners.
                const float dx = (float(x) + 0.5f - cx) / cx, dy = (float(y) + 0.5f - cy) / cy;
                const float d = std::min(1.0f, (dx * dx + dy * dy) / 2.0f);
                // Squaring d gives a soft start: with AMOUNT 0.4, edge middles keep 0.9 of their
                // colour and corners about 0.6.
                const float k = 1.0f - amount * d * d;
                SRgba& p = canvas.At(x, y);
                p.r *= k, p.g *= k, p.b *= k;
            }
        return true;
    }
    *error = "unknown SHAPE \"" + shape + "\"";
    return false;
}
} // namespace

bool PaintPicture(const CDefBlock& recipe, SImage* out, std::string* error)
{
    // Size defaults to 256 by 256 and must be within 1..kMaxPictureSize on each side.
    const uint32_t width = recipe.GetUInt("WIDTH", 256);
    const uint32_t height = recipe.GetUInt("HEIGHT", 256);
    if (width < 1 || height < 1 || width > kMaxPictureSize || height > kMaxPictureSize)
    {
        *error = "WIDTH and HEIGHT must be 1 to " + std::to_string(kMaxPictureSize);
        return false;
    }
    // Design units default to the pixel size, which gives a scale of 1. The negated tests also
    // reject NaN.
    const float unitsX = recipe.GetFloat("UNITS_X", float(width));
    const float unitsY = recipe.GetFloat("UNITS_Y", float(height));
    if (!(unitsX > 0.0f) || !(unitsY > 0.0f) || !std::isfinite(unitsX) || !std::isfinite(unitsY))
    {
        *error = "UNITS_X and UNITS_Y must be positive";
        return false;
    }
    CCanvas canvas(width, height, unitsX, unitsY);
    CDefBlock layers = recipe.GetChild("LAYERS");
    // Layers paint in document order, each over the result of those before. The first failing
    // layer stops painting and its 1-based index is put in the error; out is only written on
    // success.
    for (uint32_t i = 0; i < layers.GetChildCount(); ++i)
    {
        std::string why;
        if (!PaintLayer(canvas, layers.GetChildAt(i), unitsX, unitsY, &why))
        {
            *error = "layer " + std::to_string(i + 1) + ": " + why;
            return false;
        }
    }
    *out = canvas.ToImage();
    return true;
}
