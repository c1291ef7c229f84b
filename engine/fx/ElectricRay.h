#pragma once
// Engine::CElectricRay: a crackling lightning strip between two bare nodes
// the ray owns. The strip is rebuilt every time it is drawn from the camera,
// the engine time and CNoise1D, so its look depends on those exactly.
//
// Contract: created and destroyed by the effects manager only. Without a
// current camera nothing is built or drawn. Submit puts one element on the
// render queue's blended layer; the queue then draws it as a renderable of
// one mesh with one part. A render element holds a reference, so a ray
// destroyed during the frame lives until the queue lets go of it.

#include "core/math/Bounds.h"
#include "core/refcount/RefCounted.h"
#include "engine/device/Color.h"
#include "engine/device/EngineManaged.h"
#include "engine/renderqueue/Renderable.h"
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

class CElectricRay : public IEngineManaged, public IRefCounted, public IRenderable
{
  public:
    // A strip longer than this many segments is drawn coarser rather than
    // growing without bound.
    static constexpr uint32_t kMaxSegments = 4096;

    // Takes over the reference on texture (-1: the manager's texture).
    CElectricRay(CEngine* engine, CFXManager* manager, int32_t texture);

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
    // Adds the ray's element to the render queue when a current camera sees
    // it (and its bounds to the debug lines when debug geometry is on).
    void Submit();

    // Render queue side.
    int32_t AddRef() override { return IRefCounted::AddRef(); }
    int32_t Release() override { return IRefCounted::Release(); }
    void DrawAll() override;
    void DrawAllGeometry() override;
    void BeginMesh(uint32_t mesh) override;
    void DrawPart(uint32_t mesh, uint32_t part) override;
    void EndMesh(uint32_t mesh) override;
    void BindMeshGeometry(uint32_t mesh) override;
    void DrawPartGeometry(uint32_t mesh, uint32_t part) override;
    bool IsMeshLit(uint32_t) override { return false; }
    bool HasSpecular(uint32_t, uint32_t) override { return false; }
    SSphere GetWorldSphere() override;
    SSphere GetMeshWorldSphere(uint32_t) override { return GetWorldSphere(); }
    SAABox GetWorldBox() override { return GetBounds(); }
    SAABox GetMeshWorldBox(uint32_t) override { return GetBounds(); }

    // The render state of the ray's element.
    static constexpr uint32_t kLayer = 3;
    static constexpr uint32_t kMaterialType = 15;
    static constexpr int32_t kMaterialFlags = 0x40;
    static constexpr uint32_t kRenderFlags = 0x15; // no culling, no depth write, blending
    static constexpr int32_t kBlendSource = 4;     // additive: source alpha, one
    static constexpr uint32_t kBlendDestination = 1;

  private:
    ~CElectricRay() override;
    void Endpoints(SVector3& s, SVector3& e);
    // Builds the strip and draws it through the effects manager's primitive
    // buffer; textured selects whether unit 0 gets the ray's texture.
    void DrawStrip(bool textured);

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
    bool m_savedLighting = false;
};
} // namespace Engine
