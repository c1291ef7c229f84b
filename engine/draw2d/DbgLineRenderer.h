#pragma once
// Engine::CDbgLineRenderer: 3D wire lines for diagnostics, and the shapes
// built from them. Lines are collected during the frame (at most 16384; more
// are dropped), drawn with the scene's view and depth by Flush and discarded
// by Reset.

#include "core/math/Bounds.h"
#include "core/math/Transform.h"
#include "engine/device/EngineManaged.h"
#include "engine/device/RenderTypes.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CPrimitiveBuffer;
struct SDbgLine
{
    SVector3 from, to;
    uint32_t color;
};
static_assert(sizeof(SDbgLine) == 28);

class CDbgLineRenderer : public IEngineManaged
{
  public:
    static constexpr uint32_t kMaxLines = 16384;
    static constexpr uint32_t kLineFormat = VF_POSITION | VF_COLOR;
    static constexpr uint32_t kBufferSize = 524288;

    explicit CDbgLineRenderer(CEngine* engine) : IEngineManaged(engine) {}
    ~CDbgLineRenderer() override { Shutdown(); }

    bool Init();
    void Shutdown();
    bool IsOk() const { return m_ok; }

    void AddLine(SVector3 from, SVector3 to, const SColor& color);
    // A 12-gon in the transform's XZ plane, its scale replaced by the radius.
    void AddCircle(const STransform& transform, float radius, const SColor& color);
    void AddSphere(SVector3 center, float radius, const SColor& color);
    void AddSphere(const SSphere& sphere, const SColor& color)
    {
        AddSphere(sphere.center, sphere.radius, color);
    }
    void AddEllipsoid(SVector3 center, SVector3 radii, const SColor& color);
    void AddAABox(SVector3 minimum, SVector3 maximum, const SColor& color);
    void AddBox(const SAABox& box, const SColor& color) { AddAABox(box.min, box.max, color); }
    void AddOrientedBox(SVector3 center, SVector3 size, const SQuat& rotation, const SColor& color);
    void AddAxes(SVector3 position, SVector3 lengths, const SQuat& rotation);
    void AddArrowX(const SMatrix& matrix, const SColor& color);
    void AddArrowY(const SMatrix& matrix, const SColor& color);
    void AddArrowZ(const SMatrix& matrix, const SColor& color);

    void Flush();
    void Reset(int32_t bufferIndex);

    uint32_t GetLineCount() const { return m_counts[0]; }
    const SDbgLine* GetLines() const { return m_lines[0].data(); }

  private:
    void AddPolygon(const SVector3 (&points)[12], const SMatrix& matrix, uint32_t color);
    void AddArrow(const SMatrix& matrix, const SVector3 (&points)[3], const SColor& color);
    void AddBoxCorners(const SVector3 (&corners)[8], uint32_t color);
    void Append(SVector3 from, SVector3 to, uint32_t color);

    bool m_ok = false;
    std::vector<SDbgLine> m_lines[2];
    uint32_t m_counts[2] = {0, 0};
    CPrimitiveBuffer* m_buffer = nullptr; // dynamic, lines of kLineFormat
};
} // namespace Engine
