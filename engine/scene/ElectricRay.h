#pragma once
// Engine::CElectricRay: a crackling lightning strip between two bare nodes
// the ray owns. The strip is rebuilt every time it is drawn from the camera,
// the engine time and CNoise1D, so its look depends on those exactly.
//
// Contract: created and destroyed by the effects manager only. Without a
// current camera nothing is built or drawn.

#include "core/refcount/RefCounted.h"
#include "engine/device/EngineManaged.h"
#include "engine/scene/Bounds.h"
#include "engine/scene/EngineNode.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class CFXManager;
class CCamera;

// Format 0x122: position, packed colour, texture set 0.
struct SFXVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(SFXVertex) == 24);

class CElectricRay : public IEngineManaged, public IRefCounted
{
  public:
    // A strip longer than this many segments is drawn coarser rather than
    // growing without bound.
    static constexpr uint32_t kMaxSegments = 4096;

    CElectricRay(CEngine* engine, CFXManager* manager, int32_t texture);
    ~CElectricRay() override;

    CEngineNode* GetStartNode() const { return m_start; }
    CEngineNode* GetEndNode() const { return m_end; }
    void SetStartPosition(SVector3 p)
    {
        m_start->SetPosition(p);
        m_boundsValid = false;
    }
    void SetEndPosition(SVector3 p)
    {
        m_end->SetPosition(p);
        m_boundsValid = false;
    }
    void SetColor(const SColor& c) { m_startColor = m_endColor = c; }
    void SetStartColor(const SColor& c) { m_startColor = c; }
    void SetEndColor(const SColor& c) { m_endColor = c; }
    void SetJitter(float x, float y)
    {
        m_jitterX = x;
        m_jitterY = y;
        m_boundsValid = false;
    }
    void SetWidth(float width)
    {
        m_width = width;
        m_boundsValid = false;
    }
    void SetMode(int32_t mode) { m_mode = mode; }
    void SetTextureScroll(float value) { m_textureScroll = value; }
    int32_t GetTexture() const { return m_texture; }
    bool IsValid() const { return m_valid; }

    void Update(float dt);
    // True when a current camera sees the ray's bounds (render queue entry).
    bool IsVisible();
    // The world box around the bent strip.
    const SAABox& GetBounds();
    // Sort depth: the view depth of the segment's midpoint.
    float GetDepth();
    // Builds the strip's quads (four vertices each) for the camera at time t.
    void BuildStrip(CCamera& camera, float time, std::vector<SFXVertex>& out);
    // Draws the strip through the device with additive blending.
    void Draw();

  private:
    void Endpoints(SVector3& s, SVector3& e);

    bool m_valid = true;
    CFXManager* m_manager;
    int32_t m_texture;
    int32_t m_mode = 0;
    float m_segmentsPerUnit = 5.0f;
    SColor m_startColor = MakeColor(1, 1, 1, 1), m_endColor = MakeColor(1, 1, 1, 1);
    CEngineNode* m_start;
    CEngineNode* m_end;
    float m_jitterX = 0.2f, m_jitterY = 0.2f;
    float m_width = 0.25f;
    float m_textureRepeat = 1.0f;
    float m_textureScroll = 1.0f;
    SAABox m_bounds;
    bool m_boundsValid = false;
};
} // namespace Engine
