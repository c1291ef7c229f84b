/*
 * Turns the camera node's placement and lens settings into view, projection, view-projection and
 * frustum, each cached behind a validity flag. ComputeWorld inverts the node's world matrix into
 * the view and refreshes the world box. GetProjection rebuilds when a setter cleared its flag or
 * the viewport size changed. The derived getters fetch projection and view first, because either
 * fetch can clear their flags. Activate sets the static current camera that GetCurrent returns,
 * and the helpers map between world points, normalized device coordinates and virtual pixels.
 */
#include "engine/scene/Camera.h"

#include "engine/device/Engine.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
CCamera* CCamera::s_current = nullptr;

CCamera::~CCamera()
{
    // Clearing it here keeps GetCurrent from returning a destroyed camera.
    if (s_current == this) s_current = nullptr;
}

float CCamera::ComputeAspect(float virtualWidth, float height)
{
    // Zero in either size gives 1, so an absent viewport never divides by zero; otherwise the
    // ratio is capped, e.g. 1920/1080 ≈ 1.778 becomes 1.77.
    if (virtualWidth == 0 || height == 0) return 1;
    return std::min(virtualWidth / height, kMaxAspect);
}

SMatrix CCamera::BuildPerspective(float fov, float aspect, float nearZ, float farZ)
{
    SMatrix m;
    // Every element is zeroed first since only five are set; indices are column-major, so m[11] =
    // -1 makes clip w equal -z, and z = -near maps to -1 and z = -far to +1 after the divide.
    for (float& e : m.m)
        e = 0;
    float f = 1 / std::tan(fov / 2);
    m[0] = f / aspect;
    m[5] = f;
    m[10] = -(farZ + nearZ) / (farZ - nearZ);
    m[11] = -1;
    m[14] = -2 * farZ * nearZ / (farZ - nearZ);
    return m;
}

SMatrix CCamera::BuildOrthographic(float fov, float size, float aspect, float nearZ, float farZ)
{
    SMatrix m;
    for (float& e : m.m)
        e = 0;
    // The view height is tan(fov/2) times size, e.g. fov π/2 and size 4 give height 4, so m[5] =
    // 0.5 maps y = ±2 to ±1; depth maps z = -near to 0 and z = -far to 1.
    float height = std::tan(fov / 2) * size;
    m[0] = 2 / height / aspect;
    m[5] = 2 / height;
    m[10] = -1 / (farZ - nearZ);
    m[14] = -nearZ / (farZ - nearZ);
    m[15] = 1;
    return m;
}

void CCamera::GetSize(float& virtualWidth, float& height) const
{
    // With an engine the live viewport is used; the SetViewportSize values count only without one.
    if (m_engine)
    {
        virtualWidth = m_engine->GetVirtualViewportWidth();
        height = float(m_engine->GetViewport().height);
    }
    else
    {
        virtualWidth = m_ownWidth;
        height = m_ownHeight;
    }
}

float CCamera::GetAspect() const
{
    float w, h;
    GetSize(w, h);
    return ComputeAspect(w, h);
}

void CCamera::SetViewportSize(float virtualWidth, float height)
{
    m_ownWidth = virtualWidth;
    m_ownHeight = height;
}

void CCamera::Invalidate()
{
    CEngineNode::Invalidate();
    InvalidateCaches();
}

void CCamera::ComputeWorld()
{
    CEngineNode::ComputeWorld();
    // The view is the inverse of the world matrix, and both derived caches depend on it.
    Invert(m_worldMatrix, m_view);
    m_viewProjectionValid = m_frustumValid = false;
    ComputeViewBounds();
}

void CCamera::ComputeViewBounds()
{
    // The view volume's corners in the world bound the camera for culling.
    float h = m_mode == ORTHOGRAPHIC ? std::tan(m_fov / 2) * m_orthoSize / 2 : std::tan(m_fov / 2);
    float a = GetAspect();
    SVector3 lo = m_world.position, hi = m_world.position;
    // The box starts at the camera position and grows over eight corners: the rectangles at local
    // depth near and far.
    for (float depth : {m_near, m_far})
    {
        // Perspective half height grows with depth, orthographic keeps one half height at both
        // depths; half width is half height times aspect.
        float sy = m_mode == ORTHOGRAPHIC ? h : h * depth, sx = sy * a;
        for (int i = 0; i < 4; ++i)
        {
            // The two low bits of i pick the signs, e.g. i = 0 gives (-sx, -sy) and i = 3 gives
            // (sx, sy).
            SVector3 p = TransformPoint(m_worldMatrix, V3(i & 1 ? sx : -sx, i & 2 ? sy : -sy, depth));
            lo = V3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = V3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    m_cullBounds.min = m_box.min = lo;
    m_cullBounds.max = m_box.max = hi;
}

// Lens setters only clear the caches; the node's world stays valid.
void CCamera::SetNear(float value)
{
    m_near = value;
    InvalidateCaches();
}

void CCamera::SetFar(float value)
{
    m_far = value;
    InvalidateCaches();
}

void CCamera::SetFov(float value)
{
    m_fov = value;
    InvalidateCaches();
}

void CCamera::SetProjectionMode(int32_t mode)
{
    m_mode = mode;
    InvalidateCaches();
}

void CCamera::SetOrthoSize(float value)
{
    m_orthoSize = value;
    InvalidateCaches();
}

const SMatrix& CCamera::GetView()
{
    // Called for its side effect: a stale world runs ComputeWorld, which refreshes m_view.
    GetWorldMatrix();
    return m_view;
}

const SMatrix& CCamera::GetProjection()
{
    float w, h;
    GetSize(w, h);
    // m_builtWidth and m_builtHeight start at -1, so a resize of the viewport forces a rebuild
    // even while the flag is set.
    if (!m_projectionValid || w != m_builtWidth || h != m_builtHeight)
    {
        float aspect = ComputeAspect(w, h);
        m_projection = m_mode == ORTHOGRAPHIC ? BuildOrthographic(m_fov, m_orthoSize, aspect, m_near, m_far)
                                              : BuildPerspective(m_fov, aspect, m_near, m_far);
        Invert(m_projection, m_inverseProjection);
        m_builtWidth = w;
        m_builtHeight = h;
        m_projectionValid = true;
        m_viewProjectionValid = m_frustumValid = false;
    }
    return m_projection;
}

const SMatrix& CCamera::GetViewProjection()
{
    // Both fetches come before the flag test because each can clear m_viewProjectionValid.
    const SMatrix& projection = GetProjection();
    const SMatrix& view = GetView();
    if (!m_viewProjectionValid)
    {
        m_viewProjection = projection * view;
        m_viewProjectionValid = true;
    }
    return m_viewProjection;
}

const SFrustum& CCamera::GetFrustum()
{
    const SMatrix& projection = GetProjection();
    const SMatrix& view = GetView();
    if (!m_frustumValid)
    {
        // GL clips after the handedness flip, so the planes come from the
        // same product the device uses.
        m_frustum = SFrustum::FromMatrix(projection * GetHandedness() * view);
        m_frustumValid = true;
    }
    return m_frustum;
}

void CCamera::Activate()
{
    // Only a change of current camera invalidates the node; activating the current camera again
    // just resends its matrices.
    if (s_current != this)
    {
        s_current = this;
        Invalidate();
    }
    // Without an engine the camera still becomes current, but nothing is sent.
    if (!m_engine) return;
    m_engine->SetProjection(GetProjection(), m_mode, m_near, m_far);
    m_engine->SetView(GetView());
}

float CCamera::ViewDepth(SVector3 p)
{
    const SMatrix& v = GetView();
    // The view-space z of p: the third row of the column-major view matrix applied to (p, 1).
    return p.x * v[2] + p.y * v[6] + p.z * v[10] + v[14];
}

bool CCamera::WorldToScreen(SVector3 p, SVector3& out)
{
    SVector4 point;
    point.x = p.x, point.y = p.y, point.z = p.z, point.w = 1;
    SVector4 q = GetProjection() * (GetHandedness() * (GetView() * point));
    // A zero w cannot be divided, so the point counts as not visible and out is left unchanged.
    if (q.w == 0) return false;
    out = V3(q.x / q.w, q.y / q.w, q.z / q.w);
    // out holds the normalized coordinates even when this test fails.
    return out.x >= -1 && out.x <= 1 && out.y >= -1 && out.y <= 1 && out.z >= 0 && out.z <= 1;
}

bool CCamera::WorldToPixel(SVector3 p, int32_t& x, int32_t& y)
{
    SVector3 s;
    bool visible = WorldToScreen(p, s);
    float screenWidth = m_engine ? m_engine->GetVirtualScreenWidth() : m_ownWidth;
    float screenHeight = m_engine ? float(m_engine->GetScreenHeight()) : m_ownHeight;
    // Normalized to pixels with y flipped: s = (0, 1) on a 1280×720 screen gives (640, 0), the top
    // centre.
    x = int32_t(screenWidth * (s.x * 0.5f + 0.5f));
    y = int32_t(screenHeight * (1 - (s.y * 0.5f + 0.5f)));
    return visible;
}

bool CCamera::ScreenToSegment(float x, float y, const IShape& shape, SVector3& hit)
{
    float screenWidth = m_engine ? m_engine->GetVirtualScreenWidth() : m_ownWidth;
    float screenHeight = m_engine ? float(m_engine->GetScreenHeight()) : m_ownHeight;
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    // u and v are normalized coordinates, e.g. the screen centre gives (0, 0); positions off the
    // screen are rejected.
    float u = (x / screenWidth - 0.5f) * 2, v = (0.5f - y / screenHeight) * 2;
    if (u < -1 || u > 1 || v < -1 || v > 1) return false;
    float h = m_fov / 2, w = std::pow(GetAspect(), 0.8f) * h;
    float tx = std::tan(w) * u, ty = std::tan(h) * v;
    const SMatrix& world = GetWorldMatrix();
    // The segment runs along the camera's local +Z from the near to the far distance, its offsets
    // scaled by each depth.
    SVector3 from = TransformPoint(world, V3(m_near * tx, m_near * ty, m_near));
    SVector3 to = TransformPoint(world, V3(m_far * tx, m_far * ty, m_far));
    SVector3 result;
    if (!shape.SegmentTest(from, to, result)) return false;
    // hit is written only when the shape is hit; on failure it keeps its old value.
    hit = result;
    return true;
}

void CCamera::FrameSphere(const SSphere& sphere, SVector3 eye, uint32_t flags)
{
    SVector3 c = sphere.center;
    float d = Length(eye - c);
    // An eye at the centre gives no direction to look, so nothing changes.
    if (d <= 0) return;
    // The fov makes the sphere just fill the view: r = 1 at d = 2 gives 2·asin(0.5) = π/3; an eye
    // inside the sphere clamps the ratio to 1, giving π.
    m_fov = 2 * std::asin(std::min(1.0f, sphere.radius / d));
    SVector3 forward = Normalize(c - eye);
    SVector3 up = V3(0, 1, 0);
    if (std::fabs(std::fabs(Dot(forward, up)) - 1) < kValueEpsilon)
    {
        // Looking straight up or down leaves the basis undefined: nudge the target.
        c = c + V3(0, 0, 0.1f);
        forward = Normalize(c - eye);
    }
    SVector3 right = Normalize(Cross(up, forward));
    SVector3 trueUp = Cross(forward, right);
    m_local.rotation = QuatFromAxes(right, trueUp, forward);
    m_local.position = eye;
    if (m_mode == ORTHOGRAPHIC) m_orthoSize = 2 * d;
    if (flags & FRAME_NEAR) m_near = d - sphere.radius;
    if (flags & FRAME_FAR) m_far = d + sphere.radius;
    // The fov, near, far and transform were written directly, not through setters, so this one
    // Invalidate refreshes the world and every cached matrix.
    Invalidate();
}
} // namespace Engine
