/*
 * Draws each statistics line of the memory manager as debug text at its given position, orange
 * when the line is flagged as a warning and white otherwise; with a null draw it does nothing.
 */
#include "engine/draw2d/MemoryStatistics.h"

#include "core/memory/MemoryManager.h"
#include "engine/scene/IDbgDraw.h"

namespace Engine
{
void DrawMemoryStatistics(IDbgDraw* draw, const CMemoryManager& memory)
{
    if (!draw) return;
    const SColor normal = MakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    const SColor warning = MakeColor(1.0f, 0.55f, 0.1f, 1.0f);
    for (const CMemoryManager::SStatLine& line : memory.GetStatisticsLines())
        draw->DrawText(SVector3{line.x, line.y, 0.0f}, 1.0f, line.warning ? warning : normal, true,
                       line.text.c_str());
}
} // namespace Engine
