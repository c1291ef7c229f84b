// The device side of the debug line renderer: the frame's lines drawn with
// the current view, projection and depth state.

#include "engine/device/Engine.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/materials/MaterialTypesManager.h"

#include <cstring>

namespace Engine
{
namespace
{
constexpr uint32_t kLineFormat = VF_POSITION | VF_COLOR;
constexpr uint32_t kMaterialColor = 30;
constexpr uint32_t kLinesPerBlock = 4096;
} // namespace

void CDbgLineRenderer::Flush()
{
    if (!m_ok || !m_engine || m_counts[0] == 0) return;
    CEngine& e = *m_engine;
    SMatrix world = e.GetWorld();
    bool lighting = e.GetLighting();
    uint32_t source = e.GetBlendSource(), destination = e.GetBlendDestination();
    e.SetWorld(SMatrix::Identity());
    e.SetLighting(false);
    e.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    CMaterialTypesManager* materials = e.GetMaterialTypesManager();
    if (materials) materials->ApplyMaterialType(kMaterialColor, 0, 0, 1, 0);
    e.SetTexture(0, -1);
    e.SetVertexFormat(kLineFormat);
    for (uint32_t start = 0; start < m_counts[0]; start += kLinesPerBlock)
    {
        uint32_t count = m_counts[0] - start < kLinesPerBlock ? m_counts[0] - start : kLinesPerBlock;
        m_vertices.resize(size_t(count) * 2 * 16);
        uint8_t* out = m_vertices.data();
        for (uint32_t i = 0; i < count; ++i)
        {
            const SDbgLine& line = m_lines[0][start + i];
            for (const SVector3* p : {&line.from, &line.to})
            {
                std::memcpy(out, p, 12);
                std::memcpy(out + 12, &line.color, 4);
                out += 16;
            }
        }
        e.DrawVertices(PRIM_LINES, m_vertices.data(), count * 2);
    }
    if (materials) materials->RestoreMaterialType();
    e.SetBlend(source, destination);
    e.SetLighting(lighting);
    e.SetWorld(world);
}
} // namespace Engine
