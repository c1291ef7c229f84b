/*
 * Implements the three light kinds as engine nodes. Directional and specular lights get bounds of
 * ±kInfiniteExtent at construction, while a point light recomputes a box and sphere of its radius
 * around its world position in each ComputeWorld. Lifetime rests on two counts: Release drops an
 * owner reference and at zero leaves the manager's list, and the object is deleted only once the
 * bound count is zero as well. GetInfluence scores each kind against a bounding sphere, and
 * PrintDebug writes one text line per light and advances the caller's text position.
 */
#include "engine/scene/Light.h"

#include "engine/scene/IDbgDraw.h"
#include "engine/scene/LightManager.h"

#include <algorithm>

namespace Engine
{
namespace
{
constexpr float kDebugLineStep = 16;
constexpr float kDebugTextX = 100;

SColor DebugColor(bool enabled)
{
    return enabled ? MakeColor(0, 1, 0, 1) : MakeColor(1, 0, 0, 1);
}

// Bounds this large make frustum tests pass everywhere.
void SetInfiniteBounds(SAABox& box, SAABox& cull, SSphere& sphere, SVector3 center)
{
    box.min = cull.min = V3(-kInfiniteExtent, -kInfiniteExtent, -kInfiniteExtent);
    box.max = cull.max = V3(kInfiniteExtent, kInfiniteExtent, kInfiniteExtent);
    sphere.center = center;
    sphere.radius = kInfiniteExtent;
}
} // namespace

ILight::ILight(CEngine* engine, CLightManager* manager, EKind kind)
    : CEngineNode(engine), m_manager(manager), m_kind(kind)
{
    // A point light replaces these with its radius bounds in its own ComputeWorld.
    SetInfiniteBounds(m_box, m_cullBounds, m_sphere, V3(0, 0, 0));
}

SVector3 ILight::GetDirection()
{
    // The world rotation applied to local +Z, so a parent's rotation counts too.
    return Normalize(Rotate(GetWorldTransform().rotation, V3(0, 0, 1)));
}

void ILight::OnChanged()
{
    if (m_manager) m_manager->InvalidateDirectionalColor();
}

int32_t ILight::Release()
{
    // An owner count already at 0 returns 0 without a second removal or delete.
    if (m_ownerReferences == 0) return 0;
    if (--m_ownerReferences > 0) return m_ownerReferences;
    if (m_manager) m_manager->RemoveLight(this);
    m_manager = nullptr;
    // Bound references still held keep the object alive; the last ReleaseBoundReference deletes
    // it.
    if (m_boundCount == 0) delete this;
    return 0;
}

void ILight::ReleaseBoundReference()
{
    if (m_boundCount > 0) --m_boundCount;
    // Deletes only when both counts are 0; extra releases never take the bound count below 0.
    if (m_boundCount == 0 && m_ownerReferences == 0) delete this;
}

void ILight::GetDeviceParams(SDeviceLightParams& out) const
{
    // The device reads the light while it is bound: the world is current.
    ILight* self = const_cast<ILight*>(this);
    out.kind = EDeviceLightKind(m_kind);
    out.color = m_color;
    out.intensity = m_intensity;
    // The static_casts rely on m_kind matching the concrete class; lights other than point lights
    // report radius 1.
    out.useSpecular = m_kind == DIRECTIONAL && static_cast<const CDirectionalLight*>(this)->GetUseSpecular();
    out.direction = self->GetDirection();
    out.position = self->GetWorldTransform().position;
    out.radius = m_kind == POINT ? static_cast<const CPointLight*>(this)->GetRadius() : 1.0f;
}

CDirectionalLight::CDirectionalLight(CEngine* engine, CLightManager* manager)
    : ILight(engine, manager, DIRECTIONAL)
{
}

bool CDirectionalLight::GetInfluence(const SSphere&, float& score)
{
    // Any sphere gets the fixed score 200; a specular light gives 150 and a point light at most
    // 100.
    score = 200;
    return true;
}

void CDirectionalLight::PrintDebug(uint32_t index, float& textY)
{
    IDbgDraw* draw = m_manager ? m_manager->GetDebugDraw() : nullptr;
    DrawTextFormat(draw, V3(kDebugTextX, textY, 0), 1, DebugColor(m_enabled), false,
                   "Light %u: Directional Light. Use specular: %d. Use shadows: %d", index,
                   int(m_useSpecular), int(m_useShadows));
    textY += kDebugLineStep;
}

CPointLight::CPointLight(CEngine* engine, CLightManager* manager) : ILight(engine, manager, POINT)
{
    // Run once here so the bounds match the default radius 1 before any Update.
    ComputeWorld();
}

void CPointLight::ComputeWorld()
{
    CEngineNode::ComputeWorld();
    // Example: radius 2 at (1, 0, 0) gives the box (-1, -2, -2) to (3, 2, 2) and a sphere of
    // radius 2.
    SVector3 p = m_world.position, r = V3(m_radius, m_radius, m_radius);
    m_box.min = m_cullBounds.min = p - r;
    m_box.max = m_cullBounds.max = p + r;
    m_sphere.center = p;
    m_sphere.radius = m_radius;
}

void CPointLight::SetRadius(float radius)
{
    m_radius = radius;
    // The bounds follow at the next ComputeWorld, which runs from Update or a world lookup on the
    // stale node.
    Invalidate();
}

bool CPointLight::GetInfluence(const SSphere& sphere, float& score)
{
    float d = Length(sphere.center - GetWorldTransform().position);
    // Out of range when the gap between the spheres is positive, e.g. distance 10, radius 4 and
    // sphere radius 5 leave 1; a radius of 0 or less never reaches.
    if (d - m_radius - sphere.radius > 0 || m_radius <= 0)
    {
        score = 0;
        return false;
    }
    // The score is capped at 100.
    score = std::min(d / m_radius * 100 * m_intensity * 0.5f, 100.0f);
    return true;
}

void CPointLight::PrintDebug(uint32_t index, float& textY)
{
    IDbgDraw* draw = m_manager ? m_manager->GetDebugDraw() : nullptr;
    SColor color = DebugColor(m_enabled);
    DrawTextFormat(draw, V3(kDebugTextX, textY, 0), 1, color, false, "Light %u: Point Light", index);
    // DrawTextFormat already ignores a null draw, but the spheres need the check: a small marker
    // at the light and one showing its radius.
    if (draw)
    {
        SVector3 p = GetWorldTransform().position;
        draw->DrawSphere(p, 0.1f, color);
        draw->DrawSphere(p, m_radius, color);
    }
    textY += kDebugLineStep;
}

CSpecularLight::CSpecularLight(CEngine* engine, CLightManager* manager) : ILight(engine, manager, SPECULAR) {}

bool CSpecularLight::GetInfluence(const SSphere&, float& score)
{
    score = 150;
    return true;
}

void CSpecularLight::PrintDebug(uint32_t index, float& textY)
{
    IDbgDraw* draw = m_manager ? m_manager->GetDebugDraw() : nullptr;
    DrawTextFormat(draw, V3(kDebugTextX, textY, 0), 1, DebugColor(m_enabled), false,
                   "Light %u: Specular Light", index);
    textY += kDebugLineStep;
}
} // namespace Engine
