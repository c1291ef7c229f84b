/*
 * Builds lightmap coordinates for a triangle mesh in which no two triangles cover the same area,
 * and also checks or counts existing coordinates. UnwrapLightmap sorts each triangle by the
 * dominant axis of its face normal. It merges triangles that share a vertex and an axis through a
 * disjoint-set forest and projects each group flat along its axis. Any group whose projection
 * overlaps itself is broken into single triangles. All charts are then packed in rows at one
 * shared scale, and vertices are re-indexed per chart. AnyOverlap, a grid-bucketed separating-axis
 * test, drives both the split decision and LightmapCoordinatesValid.
 */
#include "tools/assetlib/LightmapUnwrap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <unordered_map>

namespace ModelKit
{
using Math::SVector2;
using Math::SVector3;

namespace
{
// Union-find over indices 0..n-1; every element starts as its own root.
struct SDisjointSets
{
    std::vector<uint32_t> parent;
    explicit SDisjointSets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    uint32_t Find(uint32_t i)
    {
        // Path halving: each step points i at its grandparent, which shortens later searches
        // without recursion.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    // The smaller root wins, so the sets do not depend on the order of joins.
    void Join(uint32_t a, uint32_t b)
    {
        a = Find(a);
        b = Find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

// 0..5: +X -X +Y -Y +Z -Z, the axis the face looks along most.
int DominantAxis(SVector3 n)
{
    // Strict comparisons make ties keep the earlier axis. For example, n = (0.2, -0.9, 0.3) has
    // its largest magnitude on y and it is negative, so the result is 1 * 2 + 1 = 3 (-Y).
    const float a[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    const float s[3] = {n.x, n.y, n.z};
    int k = 0;
    if (a[1] > a[k]) k = 1;
    if (a[2] > a[k]) k = 2;
    return k * 2 + (s[k] < 0 ? 1 : 0);
}

// Drops the coordinate along axis / 2 and keeps the other two; the sign half of the axis does not
// change the projection.
SVector2 Project(SVector3 p, int axis)
{
    switch (axis / 2)
    {
    case 0: return {p.z, p.y};
    case 1: return {p.x, p.z};
    default: return {p.x, p.y};
    }
}

// Twice the signed area of triangle o, a, b; positive when a to b turns counter-clockwise about o.
float Cross2(SVector2 o, SVector2 a, SVector2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether the interiors of two triangles meet: no edge of either separates
// them by more than eps.
bool TrianglesOverlap(const SVector2* a, const SVector2* b, float eps)
{
    const SVector2* tris[2] = {a, b};
    // Separating-axis test over all six edges. Both triangles are projected onto the edge normal,
    // divided by its length so that eps is a distance. A gap or touch within eps on any axis means
    // no overlap, so shared edges and corners count as apart.
    for (int t = 0; t < 2; ++t)
        for (int e = 0; e < 3; ++e)
        {
            const SVector2 p = tris[t][e], q = tris[t][(e + 1) % 3];
            const SVector2 n = {q.y - p.y, p.x - q.x};
            const float len = std::sqrt(n.x * n.x + n.y * n.y);
            // A zero-length edge has no normal to test against.
            if (len <= 0) continue;
            float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
            for (int s = 0; s < 2; ++s)
                for (int k = 0; k < 3; ++k)
                {
                    const float d = (tris[s][k].x * n.x + tris[s][k].y * n.y) / len;
                    lo[s] = std::min(lo[s], d);
                    hi[s] = std::max(hi[s], d);
                }
            if (hi[0] <= lo[1] + eps || hi[1] <= lo[0] + eps) return false;
        }
    return true;
}

// Any two triangles of the list overlapping; a uniform grid keeps it near linear.
bool AnyOverlap(const std::vector<SVector2>& corners, float eps)
{
    const size_t count = corners.size() / 3;
    if (count < 2) return false;
    SVector2 lo = corners[0], hi = corners[0];
    for (const SVector2& c : corners)
    {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    // About sqrt(count) cells per side, so roughly one triangle per cell: 100 triangles give a 10
    // x 10 grid, capped at 256 per side.
    const int cells = int(std::clamp(std::sqrt(float(count)), 1.0f, 256.0f));
    // The 1e-20 floor keeps the cell size nonzero when every corner shares an x or a y, so cell()
    // never divides by zero.
    const float cw = std::max(hi.x - lo.x, 1e-20f) / float(cells), ch = std::max(hi.y - lo.y, 1e-20f) / float(cells);
    auto cell = [&](float v, float origin, float size)
    { return std::clamp(int((v - origin) / size), 0, cells - 1); };
    std::vector<std::vector<uint32_t>> grid(size_t(cells) * size_t(cells));
    for (uint32_t t = 0; t < count; ++t)
    {
        const SVector2* c = &corners[size_t(t) * 3];
        if (std::fabs(Cross2(c[0], c[1], c[2])) <= eps * eps) continue; // no area, covers nothing
        // The box shrinks by eps on each side, so triangles that only touch at a border need not
        // share a cell. Each triangle is tested against the earlier ones already in its cells and
        // then added there.
        const float x0 = std::min({c[0].x, c[1].x, c[2].x}) + eps, x1 = std::max({c[0].x, c[1].x, c[2].x}) - eps;
        const float y0 = std::min({c[0].y, c[1].y, c[2].y}) + eps, y1 = std::max({c[0].y, c[1].y, c[2].y}) - eps;
        for (int gy = cell(y0, lo.y, ch); gy <= cell(y1, lo.y, ch); ++gy)
            for (int gx = cell(x0, lo.x, cw); gx <= cell(x1, lo.x, cw); ++gx)
            {
                std::vector<uint32_t>& bucket = grid[size_t(gy) * size_t(cells) + size_t(gx)];
                for (uint32_t other : bucket)
                    if (TrianglesOverlap(c, &corners[size_t(other) * 3], eps)) return true;
                bucket.push_back(t);
            }
    }
    return false;
}

// One group of triangles projected to 2D: min and max bound the corners, and x and y are set by
// PackRows.
struct SChart
{
    std::vector<uint32_t> triangles;
    std::vector<SVector2> corners; // three per triangle, in world units
    SVector2 min, max;
    float x = 0, y = 0; // placed corner in the unit square
};

// Rows of charts, tallest first, at scale s with the gutter pad. False when
// they do not fit in the unit square.
bool PackRows(std::vector<SChart>& charts, const std::vector<uint32_t>& order, float s, float pad)
{
    // Shelf packing: charts go left to right, and when the next one would pass x = 1 a new row
    // starts above the tallest chart of the current row. Each box grows by pad and its corner
    // moves in by half of it, which makes the gutter.
    float x = 0, y = 0, rowHeight = 0;
    for (uint32_t i : order)
    {
        SChart& c = charts[i];
        const float w = (c.max.x - c.min.x) * s + pad, h = (c.max.y - c.min.y) * s + pad;
        // A chart wider than the square fits in no row, so no later row can help.
        if (w > 1.0f) return false;
        if (x + w > 1.0f)
        {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        if (y + h > 1.0f) return false;
        c.x = x + pad * 0.5f;
        c.y = y + pad * 0.5f;
        x += w;
        rowHeight = std::max(rowHeight, h);
    }
    return true;
}

// One common scale for every chart, as large as fits; the gutter shrinks
// only when the charts are so many that it alone fills the square.
float PlaceCharts(std::vector<SChart>& charts, float pad)
{
    std::vector<uint32_t> order(charts.size());
    std::iota(order.begin(), order.end(), 0u);
    // Descending height, so the first chart of a row sets its height; stable_sort keeps equal
    // heights in input order, so the layout is repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b)
                     { return charts[a].max.y - charts[a].min.y > charts[b].max.y - charts[b].min.y; });
    double area = 0;
    for (const SChart& c : charts)
        area += double(c.max.x - c.min.x) * double(c.max.y - c.min.y);
    for (int attempt = 0; attempt < 24; ++attempt, pad *= 0.5f)
    {
        // Starts at the scale where the charts' total area exactly fills the unit square (area 4
        // gives s = 0.5) and shrinks by 3% per step. 200 steps reach about 0.2% of the start. If
        // nothing fits, the pad halves and the search restarts.
        float s = area > 0 ? float(1.0 / std::sqrt(area)) : 1.0f;
        for (int step = 0; step < 200; ++step, s *= 0.97f)
            if (PackRows(charts, order, s, pad)) return s;
    }
    for (SChart& c : charts) // unreachable for sane meshes; keep everything inside the square
        c.x = c.y = 0;
    // With scale 0 every output coordinate collapses to the origin.
    return 0.0f;
}
} // namespace

SLightmapUnwrap UnwrapLightmap(const std::vector<SVector3>& positions, const std::vector<uint32_t>& indices,
                               float padding)
{
    SLightmapUnwrap out;
    const size_t triangleCount = indices.size() / 3;
    // Any index past the positions aborts with an empty result; trailing indices beyond a multiple
    // of three are ignored.
    for (size_t i = 0; i < triangleCount * 3; ++i)
        if (indices[i] >= positions.size()) return out;

    std::vector<int> axis(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const SVector3 a = positions[indices[t * 3]], b = positions[indices[t * 3 + 1]], c = positions[indices[t * 3 + 2]];
        // The unnormalised cross product is enough because only the relative sizes and signs of
        // its parts matter; a zero-area triangle gets axis 0 (+X).
        axis[t] = DominantAxis(Math::Cross(b - a, c - a));
    }
    SDisjointSets sets(triangleCount);
    // Slot v * 6 + axis holds the first triangle seen at vertex v with that axis, and every later
    // triangle with the same pair joins it. Triangles therefore connect only through a shared
    // vertex index and a shared axis; equal positions under different indices do not connect.
    std::vector<int64_t> firstAt(positions.size() * 6, -1); // per (vertex, axis): a triangle using it
    for (size_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
        {
            int64_t& first = firstAt[size_t(indices[t * 3 + size_t(k)]) * 6 + size_t(axis[t])];
            if (first < 0) first = int64_t(t);
            else sets.Join(uint32_t(first), uint32_t(t));
        }

    std::vector<SChart> charts;
    // Maps a set root to its chart number. Charts are numbered in order of their lowest triangle,
    // and each chart keeps its triangles in input order.
    std::vector<uint32_t> chartOfRoot(triangleCount, UINT32_MAX);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        uint32_t& id = chartOfRoot[sets.Find(t)];
        if (id == UINT32_MAX)
        {
            id = uint32_t(charts.size());
            charts.emplace_back();
        }
        SChart& chart = charts[id];
        chart.triangles.push_back(t);
        for (int k = 0; k < 3; ++k)
            chart.corners.push_back(Project(positions[indices[size_t(t) * 3 + size_t(k)]], axis[t]));
    }
    // A chart that folds over itself becomes one chart per triangle.
    std::vector<SChart> flat;
    for (SChart& chart : charts)
    {
        SVector2 lo = chart.corners[0], hi = chart.corners[0];
        for (const SVector2& c : chart.corners)
        {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
        }
        // The tolerance is 1e-5 of the chart's larger box side (at least 1e-11), so rounding on
        // large models does not count as overlap.
        const float eps = 1e-5f * std::max({hi.x - lo.x, hi.y - lo.y, 1e-6f});
        if (!AnyOverlap(chart.corners, eps))
        {
            chart.min = lo;
            chart.max = hi;
            flat.push_back(std::move(chart));
            continue;
        }
        for (size_t i = 0; i < chart.triangles.size(); ++i)
        {
            SChart single;
            single.triangles = {chart.triangles[i]};
            single.corners.assign(chart.corners.begin() + std::ptrdiff_t(i * 3), chart.corners.begin() + std::ptrdiff_t(i * 3 + 3));
            single.min = {std::min({single.corners[0].x, single.corners[1].x, single.corners[2].x}),
                          std::min({single.corners[0].y, single.corners[1].y, single.corners[2].y})};
            single.max = {std::max({single.corners[0].x, single.corners[1].x, single.corners[2].x}),
                          std::max({single.corners[0].y, single.corners[1].y, single.corners[2].y})};
            flat.push_back(std::move(single));
        }
    }
    const float scale = PlaceCharts(flat, padding);

    out.indices.resize(triangleCount * 3);
    out.chartCount = uint32_t(flat.size());
    // The key holds the chart in the high 32 bits and the source vertex in the low ones. A vertex
    // shared by two charts gets one output vertex per chart, while triangles inside a chart keep
    // sharing theirs.
    std::unordered_map<uint64_t, uint32_t> vertexOf; // (chart, source vertex) -> output vertex
    for (uint32_t ci = 0; ci < flat.size(); ++ci)
    {
        const SChart& chart = flat[ci];
        for (size_t i = 0; i < chart.triangles.size(); ++i)
            for (size_t k = 0; k < 3; ++k)
            {
                const uint32_t t = chart.triangles[i];
                const uint32_t source = indices[size_t(t) * 3 + k];
                const auto [it, added] = vertexOf.emplace((uint64_t(ci) << 32) | source, uint32_t(out.uvs.size()));
                if (added)
                {
                    const SVector2 c = chart.corners[i * 3 + k];
                    out.sourceVertex.push_back(source);
                    // The placed corner plus the offset from the chart's box minimum, times the
                    // common scale, clamped so rounding cannot step outside [0, 1].
                    out.uvs.push_back({std::clamp(chart.x + (c.x - chart.min.x) * scale, 0.0f, 1.0f),
                                       std::clamp(chart.y + (c.y - chart.min.y) * scale, 0.0f, 1.0f)});
                }
                // Written at the triangle's input position, so the output keeps input triangle
                // order even though charts visit triangles in their own order.
                out.indices[size_t(t) * 3 + k] = it->second;
            }
    }
    return out;
}

uint32_t CountLightmapCharts(uint32_t vertexCount, const std::vector<uint32_t>& indices)
{
    // Joins each triangle's second and third vertex to its first, then counts each used root once.
    // Out-of-range indices are skipped and unused vertices never count; for example, triangles
    // 0,1,2 and 2,3,4 make one chart.
    SDisjointSets sets(vertexCount);
    std::vector<bool> used(vertexCount, false);
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        for (size_t k = 0; k < 3; ++k)
        {
            if (indices[t + k] >= vertexCount) continue;
            used[indices[t + k]] = true;
            if (k > 0 && indices[t] < vertexCount) sets.Join(indices[t], indices[t + k]);
        }
    uint32_t charts = 0;
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (used[v] && sets.Find(v) == v) ++charts;
    return charts;
}

bool LightmapCoordinatesValid(const std::vector<SVector2>& uvs, const std::vector<uint32_t>& indices)
{
    std::vector<SVector2> corners;
    corners.reserve(indices.size());
    // Fails on the first index past uvs or any coordinate outside [0, 1], and the negated test
    // also rejects NaN. The remaining corners are then checked together with a fixed 1e-6
    // tolerance, so triangles sharing an edge pass.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        for (size_t k = 0; k < 3; ++k)
        {
            if (indices[i + k] >= uvs.size()) return false;
            const SVector2 c = uvs[indices[i + k]];
            if (!(c.x >= 0 && c.x <= 1 && c.y >= 0 && c.y <= 1)) return false;
            corners.push_back(c);
        }
    return !AnyOverlap(corners, 1e-6f);
}
} // namespace ModelKit
