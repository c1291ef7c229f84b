/*
 * Load rebuilds the point list from a block's child entries, and Sample interpolates between the
 * two points around x after a binary search. The binary search relies on the ascending order that
 * Load's final sort gives. AddPoint appends without sorting, so points added directly must already
 * be in order.
 */
#include "particles/ParticleRamp.h"

#include "particles/Particle.h"

#include <algorithm>

namespace Engine
{
void CParticleRamp::Load(const CDefBlock& params, const char* key, const char* const* channels,
                         uint32_t channelCount)
{
    m_points.clear();
    // At most four channels are read; a point's unnamed channels stay 1.
    m_channels = std::min(channelCount, kMaxChannels);
    CDefBlock list = params.GetChild(key);
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        CDefBlock point = list.GetChildAt(i);
        float values[kMaxChannels] = {1, 1, 1, 1};
        for (uint32_t c = 0; c < m_channels; ++c)
            values[c] = SaneFloat(point.GetFloat(channels[c], 1), 1);
        AddPoint(SaneFloat(point.GetFloat("POS", 0), 0), values);
    }
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const SPoint& a, const SPoint& b) { return a.position < b.position; });
}

void CParticleRamp::AddPoint(float position, const float* values)
{
    SPoint point{position, {1, 1, 1, 1}};
    for (uint32_t c = 0; c < kMaxChannels; ++c)
        point.values[c] = c < m_channels || m_channels == 0 ? values[c] : 1.0f;
    m_points.push_back(point);
}

bool CParticleRamp::Sample(float x, float* out) const
{
    if (m_points.empty()) return false;
    const size_t last = m_points.size() - 1;
    if (!(x <= m_points[last].position)) // above the end, or NaN
    {
        std::copy(m_points[last].values, m_points[last].values + kMaxChannels, out);
        return true;
    }
    // i: the last point strictly below x (0 when none).
    size_t lo = 0, hi = m_points.size();
    while (lo < hi)
    {
        size_t mid = (lo + hi) / 2;
        if (m_points[mid].position < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo is the first point at or above x. With points at 0, 0.5 and 1 and x 0.75, lo is 2, so i
    // is 1, j is 2 and t is 0.5. Below the first point i is 0 and t goes negative.
    size_t i = lo == 0 ? 0 : lo - 1;
    size_t j = std::min(i + 1, last);
    const SPoint& a = m_points[i];
    const SPoint& b = m_points[j];
    float span = b.position - a.position;
    // A single point, or a zero span between equal positions, copies a's values instead of
    // dividing by the span.
    if (i == j || !(span > 1e-6f))
    {
        std::copy(a.values, a.values + kMaxChannels, out);
        return true;
    }
    float t = (x - a.position) / span;
    for (uint32_t c = 0; c < kMaxChannels; ++c)
        out[c] = (1 - t) * a.values[c] + t * b.values[c];
    return true;
}
} // namespace Engine
