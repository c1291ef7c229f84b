#pragma once
// Engine::CParticleRamp: a list of (position, value) points sampled at a
// particle's age / life, for colour and size ramps.
//
// Contract: points are kept in ascending position (a file written out of
// order is sorted, equal positions keep file order). Sampling above the last
// point gives the last value; below the first it extrapolates from the first
// two; two points at one position give the first of them instead of
// dividing by 0. An empty ramp answers false and the caller leaves the
// particle alone.
#include "core/defblock/DefBlock.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CParticleRamp
{
  public:
    static constexpr uint32_t kMaxChannels = 4;
    // Reads the point list of key from params; each point has POS and the
    // named channels (default 1).
    void Load(const CDefBlock& params, const char* key, const char* const* channels, uint32_t channelCount);
    void AddPoint(float position, const float* values);
    bool Sample(float x, float* out) const;
    uint32_t GetPointCount() const { return uint32_t(m_points.size()); }
    void Clear() { m_points.clear(); }

  private:
    struct SPoint
    {
        float position;
        float values[kMaxChannels];
    };
    std::vector<SPoint> m_points;
    uint32_t m_channels = 0;
};
} // namespace Engine
