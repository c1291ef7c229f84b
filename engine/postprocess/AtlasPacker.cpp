/*
 * Greedy packing of square lightmap islands into atlases, plus the helpers that size, order and
 * name them. A caller sizes each item with LightmapItemSize, orders the items with
 * SortLightmapItems and passes the sorted sizes to PlanLightmapAtlases. That function turns each
 * size into a side with LightmapSide and feeds it to one CAtlasPacker, resetting the packer and
 * moving to the next atlas index when it is full. The packer keeps its placed rectangles and its
 * sorted candidate corners in step.
 */
#include "engine/postprocess/AtlasPacker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Engine
{
namespace
{
constexpr float kSizeTolerance = 0.00001f;
constexpr int32_t kMinSide = 32, kMaxSide = 512;
} // namespace

CAtlasPacker::CAtlasPacker(int32_t maxWidth, int32_t maxHeight) : m_maxWidth(maxWidth), m_maxHeight(maxHeight)
{
    Reset();
}

void CAtlasPacker::Reset()
{
    m_placed.clear();
    // A fresh packer has one candidate, the origin, and bounds of 0 x 0, so the first Allocate
    // always grows the bounds before it places anything.
    m_candidates.assign(1, SPoint{0, 0});
    m_width = m_height = 0;
}

bool CAtlasPacker::Overlaps(const SAtlasRect& r) const
{
    // The comparisons are strict, so a rectangle at x 0 with width 32 and one at x 32 do not
    // overlap, because 32 < 32 is false.
    for (const SAtlasRect& p : m_placed)
        if (r.x < p.x + p.width && p.x < r.x + r.width && r.y < p.y + p.height && p.y < r.y + r.height)
            return true;
    return false;
}

void CAtlasPacker::InsertCandidate(SPoint p)
{
    // A corner goes before the first corner with a strictly larger sum, so equal sums keep their
    // insertion order: after a 32-texel placement at (0,0), (32,0) comes before (0,32).
    auto at = std::find_if(m_candidates.begin(), m_candidates.end(),
                           [&](const SPoint& c) { return c.x + c.y > p.x + p.y; });
    m_candidates.insert(at, p);
}

bool CAtlasPacker::TryPlace(int32_t width, int32_t height, SAtlasRect& placed)
{
    for (size_t i = 0; i < m_candidates.size(); ++i)
    {
        const SPoint p = m_candidates[i];
        const SAtlasRect r{p.x, p.y, width, height};
        if (r.x < 0 || r.y < 0 || r.x + r.width > m_width || r.y + r.height > m_height || Overlaps(r)) continue;
        m_placed.push_back(r);
        m_candidates.erase(m_candidates.begin() + std::ptrdiff_t(i));
        InsertCandidate(SPoint{p.x + width, p.y});
        InsertCandidate(SPoint{p.x, p.y + height});
        placed = r;
        return true;
    }
    return false;
}

bool CAtlasPacker::Allocate(int32_t width, int32_t height, SAtlasRect& placed)
{
    if (width <= 0 || height <= 0) return false;
    if (TryPlace(width, height, placed)) return true;
    // Example: a second 32 x 32 item in a 32 x 32 atlas fits at neither (32,0) nor (0,32), so the
    // bounds grow to 64 x 64 and it lands at (32,0).
    const int32_t grow = std::max(width, height);
    if (m_width + grow > m_maxWidth || m_height + grow > m_maxHeight) return false;
    m_width += grow;
    m_height += grow;
    return TryPlace(width, height, placed);
}

int32_t LightmapSide(float size)
{
    // NaN and negative sizes are empty islands; huge ones are capped below.
    const float root = size > 0 ? std::sqrt(size) * 10.0f : 0.0f;
    if (!(root < float(kMaxSide))) return kMaxSide;
    int32_t side = int32_t(root);
    if (side > 0)
    {
        int32_t power = 1;
        while (power < side) power <<= 1;
        side = power;
    }
    if (side > kMaxSide - 1) return kMaxSide;
    if (side < kMinSide + 1) return kMinSide;
    return side;
}

float LightmapItemSize(float surfaceArea, float scaleX, float worldZ)
{
    float size = surfaceArea * scaleX * scaleX;
    const float distance = std::fabs(worldZ);
    if (distance > 40.0f)
        size *= 0.25f;
    else if (distance > 20.0f)
        size *= 0.5f;
    return size;
}

std::vector<uint32_t> SortLightmapItems(const std::vector<float>& sizes)
{
    std::vector<uint32_t> order(sizes.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return sizes[a] - sizes[b] > kSizeTolerance; });
    return order;
}

std::string LightmapFileName(const char* levelName, uint32_t index)
{
    char name[512];
    // The name is written into a 512-byte buffer, so an overlong level name is cut short, and a
    // null level name is written as nothing.
    std::snprintf(name, sizeof(name), "%s%s_%s_%u%s", "Textures/Lightmaps/", "Lightmap", levelName ? levelName : "",
                  index, ".tex");
    return name;
}

std::vector<SLightmapPlacement> PlanLightmapAtlases(const std::vector<float>& sortedSizes)
{
    // The plan has one entry per input, in input order. Atlas indices start at 0 and only
    // increase, because the packer never goes back to an earlier atlas.
    std::vector<SLightmapPlacement> plan(sortedSizes.size());
    CAtlasPacker packer;
    uint32_t atlas = 0;
    for (size_t i = 0; i < sortedSizes.size(); ++i)
    {
        const int32_t side = LightmapSide(sortedSizes[i]);
        SAtlasRect rect;
        if (!packer.Allocate(side, side, rect))
        {
            // A side never exceeds the atlas, so an empty atlas always takes it.
            packer.Reset();
            ++atlas;
            packer.Allocate(side, side, rect);
        }
        plan[i].atlas = atlas;
        plan[i].rect = rect;
    }
    return plan;
}
} // namespace Engine
