#pragma once
// Engine::CAtlasPacker: places square lightmap islands into one atlas on
// integer texel coordinates, growing the atlas from 0 x 0 up to its maximum.
// It needs no GL, so a lightmap baker can reproduce the run-time layout
// exactly: the atlas textures on disk and the rectangles the loader gives
// the instances come from the same steps (PlanLightmapAtlases below).
//
// Placement: candidate corners are kept in ascending order of x + y; the
// first one where the rectangle lies inside the bounds and overlaps no
// placed rectangle (touching edges are fine) is taken, and the corners to
// its right and above it become candidates. When nothing fits, the bounds
// grow by the rectangle's larger side in both directions (never past the
// maximum) and placement is tried once more.

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
struct SAtlasRect
{
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class CAtlasPacker
{
  public:
    static constexpr int32_t kMaxSize = 512;

    explicit CAtlasPacker(int32_t maxWidth = kMaxSize, int32_t maxHeight = kMaxSize);

    void Reset();
    // False (nothing placed, bounds unchanged) when the rectangle cannot fit.
    bool Allocate(int32_t width, int32_t height, SAtlasRect& placed);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const std::vector<SAtlasRect>& GetPlaced() const { return m_placed; }

  private:
    struct SPoint
    {
        int32_t x, y;
    };
    bool TryPlace(int32_t width, int32_t height, SAtlasRect& placed);
    bool Overlaps(const SAtlasRect& r) const;
    void InsertCandidate(SPoint p);

    int32_t m_maxWidth, m_maxHeight;
    int32_t m_width = 0, m_height = 0;
    std::vector<SPoint> m_candidates;
    std::vector<SAtlasRect> m_placed;
};

// The side in texels of an item's lightmap island: trunc(sqrt(size) * 10)
// rounded up to a power of two, then kept within 32 ... 512.
int32_t LightmapSide(float size);
// An instance's packing size: the model's surface area times the square of
// its x scale, halved beyond 20 units from the gameplay plane and quartered
// beyond 40 (far scenery needs fewer texels).
float LightmapItemSize(float surfaceArea, float scaleX, float worldZ);
// Item order: largest size first; sizes within 0.00001 count as equal and
// keep their order. Returns the permutation (indices into sizes).
std::vector<uint32_t> SortLightmapItems(const std::vector<float>& sizes);
// "Textures/Lightmaps/Lightmap_<level>_<n>.tex".
std::string LightmapFileName(const char* levelName, uint32_t index);

// Where one item of a level's lightmaps lives.
struct SLightmapPlacement
{
    uint32_t atlas = 0;
    SAtlasRect rect;
};
// The whole layout of a level for items already in item order: the same
// steps the loader runs, without the loading.
std::vector<SLightmapPlacement> PlanLightmapAtlases(const std::vector<float>& sortedSizes);
} // namespace Engine
