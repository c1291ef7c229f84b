#pragma once
// The memory manager's developer display: its statistics lines drawn as text
// through a debug draw, in white, and in orange for a pool that ran full this
// frame.

class CMemoryManager;

namespace Engine
{
class IDbgDraw;

void DrawMemoryStatistics(IDbgDraw* draw, const CMemoryManager& memory);
} // namespace Engine
