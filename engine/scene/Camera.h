#pragma once
// Engine::CCamera: the projection and the view of the frame. One camera is
// current at a time (a global the render queue, post-processing and the game
// read); Activate makes a camera current and sends its matrices to the device.
//
// Contract:
// - Projection, view-projection and frustum are cached and rebuilt after a
//   setter, a move of the node or a change of the viewport size.
// - The aspect is the virtual viewport width over the viewport height, capped
//   at 1.77 (1 when either is 0). Without an engine the size given to
//   SetViewportSize is used (tools and tests).
// - Destroying the current camera clears the current camera.

#include "engine/scene/EngineNode.h"
#include "engine/scene/PlaneShape.h"

namespace Engine
{
class CCamera : public CEngineNode
{
  public:
    enum EProjection : int32_t
    {
        PERSPECTIVE = 0,
        ORTHOGRAPHIC = 1
    };
    enum EFrameFlags : uint32_t
    {
        FRAME_NEAR = 1,
        FRAME_FAR = 2
    };
    static constexpr float kMaxAspect = 1.77f;

    explicit CCamera(CEngine* engine) : CEngineNode(engine) {}
    ~CCamera() override;

    static CCamera* GetCurrent() { return s_current; }

    void Invalidate() override;
    void ComputeWorld() override;

    void SetNear(float value);
    void SetFar(float value);
    void SetFov(float value);
    void SetProjectionMode(int32_t mode);
    void SetOrthoSize(float value);
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    float GetFov() const { return m_fov; }
    int32_t GetProjectionMode() const { return m_mode; }
    float GetOrthoSize() const { return m_orthoSize; }
    void SetViewportSize(float virtualWidth, float height);

    void Activate();
    const SMatrix& GetView();
    const SMatrix& GetProjection();
    const SMatrix& GetViewProjection();
    const SFrustum& GetFrustum();
    float GetAspect() const;

    float ViewDepth(SVector3 point);
    bool WorldToScreen(SVector3 point, SVector3& out);
    bool WorldToPixel(SVector3 point, int32_t& x, int32_t& y);
    bool ScreenToSegment(float x, float y, const IShape& shape, SVector3& hit);
    void FrameSphere(const SSphere& sphere, SVector3 eye, uint32_t flags);

    static float ComputeAspect(float virtualWidth, float height);
    static SMatrix BuildPerspective(float fov, float aspect, float nearZ, float farZ);
    static SMatrix BuildOrthographic(float fov, float size, float aspect, float nearZ, float farZ);

  private:
    void GetSize(float& virtualWidth, float& height) const;
    void InvalidateCaches() { m_projectionValid = m_viewProjectionValid = m_frustumValid = false; }
    void ComputeViewBounds();

    int32_t m_mode = PERSPECTIVE;
    float m_near = 0.2f, m_far = 3000.0f, m_fov = 0.63f, m_orthoSize = 1.0f;
    SMatrix m_view, m_projection, m_inverseProjection, m_viewProjection;
    SFrustum m_frustum;
    float m_builtWidth = -1, m_builtHeight = -1;
    float m_ownWidth = 0, m_ownHeight = 0;
    bool m_projectionValid = false, m_viewProjectionValid = false, m_frustumValid = false;

    static CCamera* s_current;
};
} // namespace Engine
