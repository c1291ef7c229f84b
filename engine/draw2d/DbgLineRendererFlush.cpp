// The device side of the debug line renderer: the frame's lines drawn with
// the current view, projection and depth state.

#include "engine/device/Engine.h"
#include "engine/draw2d/DbgLineRenderer.h"
#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/materials/MaterialTypesManager.h"

#include <cstring>

namespace Engine
{
namespace
{
constexpr uint32_t kMaterialColor = 30;
} // namespace

void CDbgLineRenderer::Flush()
{
    // Returns before any engine state is changed, so an early exit has nothing to restore.
    if (!m_ok || !m_engine || m_counts[0] == 0) return;
    CEngine& e = *m_engine;
    // World, lighting and blend are saved here and restored after drawing. The world is set to
    // identity because line ends are already in world space.
    SMatrix world = e.GetWorld();
    bool lighting = e.GetLighting();
    uint32_t source = e.GetBlendSource(), destination = e.GetBlendDestination();
    e.SetWorld(SMatrix::Identity());
    e.SetLighting(false);
    e.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    CMaterialTypesManager* materials = e.GetMaterialTypesManager();
    if (materials) materials->ApplyMaterialType(kMaterialColor, 0, 0, 1, 0);
    e.SetTexture(0, -1);
    for (uint32_t next = 0; next < m_counts[0];)
    {
        uint8_t* out = nullptr;
        // Asks for every remaining line, each one primitive of two vertices; the buffer may grant
        // fewer, and the loop then takes another block.
        const uint32_t granted = m_buffer->BeginBlock(m_counts[0] - next, 1, &out);
        // A zero grant ends the loop, and the lines still left are not drawn this time.
        if (granted == 0) break;
        for (uint32_t i = 0; i < granted; ++i, ++next)
        {
            const SDbgLine& line = m_lines[0][next];
            for (const SVector3* p : {&line.from, &line.to})
            {
                // Each vertex takes 16 bytes: 12 of position followed by the 4-byte packed colour.
                std::memcpy(out, p, 12);
                std::memcpy(out + 12, &line.color, 4);
                out += 16;
            }
        }
        m_buffer->EndBlock();
        m_buffer->DrawBlock();
    }
    if (materials) materials->RestoreMaterialType();
    e.SetBlend(source, destination);
    e.SetLighting(lighting);
    e.SetWorld(world);
}
} // namespace Engine
