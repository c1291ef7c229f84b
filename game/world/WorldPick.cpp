// Picking: the entity under a screen point, tested as its cursor mode says.
//
//   mode 3            never
//   mode 0            the camera ray (100 units) meets its volume, or its body;
//                     with neither, its screen projection is tested (below),
//                     and such a hit gives way to any ray hit
//   mode 4            the ray meets its own depth plane within radius + 3
//   mode 2            the cursor point on z = 0 lies within radius + 0.5
//   any other mode    its screen projection lies within its pick radius

#include "engine/scene/Camera.h"
#include "engine/scene/PlaneShape.h"
#include "game/components/ComponentPhysic.h"
#include "game/entities/Entity.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"
#include "physics/CollisionVolume.h"
#include "physics/CollisionVolumeManager.h"

#include <cmath>

namespace
{
bool NearOnScreen(const CEntity& entity, Engine::CCamera& camera, float x, float y)
{
    int32_t px = 0, py = 0;
    if (!camera.WorldToPixel(entity.GetPosition(), px, py)) return false;
    const float dx = float(px) - x, dy = float(py) - y;
    return std::sqrt(dx * dx + dy * dy) < entity.GetPickRadius();
}

enum EPickHit
{
    PICK_MISS = 0,
    PICK_HIT = 1,
    PICK_NEAR = 2 // only near on the screen: taken when nothing is hit
};

EPickHit PicksEntity(CEntity& entity, Engine::CCamera& camera, float x, float y, Math::SVector3 cursor,
                     Math::SVector3 from, Math::SVector3 to, Physics::CCollisionVolumeManager* volumes)
{
    switch (entity.GetCursorMode())
    {
    case CURSOR_VOLUME_OR_BODY:
    {
        if (entity.GetVolumeId() != 0)
        {
            Physics::ICollisionVolume* volume = volumes ? volumes->GetVolume(entity.GetVolumeId()) : nullptr;
            return volume && volume->RayTest(from, to) ? PICK_HIT : PICK_MISS;
        }
        auto* physic = dynamic_cast<CComponentPhysic*>(entity.GetComponent(COMPONENT_PHYSIC));
        if (physic && physic->GetBody().IsCreated()) return physic->RayHitsMe(from, to) ? PICK_HIT : PICK_MISS;
        // Nothing a ray can meet: a prop without volume or body is still
        // clickable where it shows.
        return NearOnScreen(entity, camera, x, y) ? PICK_NEAR : PICK_MISS;
    }
    case CURSOR_OWN_PLANE:
    {
        Math::SVector3 point;
        Engine::CPlaneShape plane(Math::V3(0, 0, entity.GetPosition().z), Math::V3(0, 0, 1));
        return camera.ScreenToSegment(x, y, plane, point) && entity.HitTest(point, 3.0f) ? PICK_HIT : PICK_MISS;
    }
    case CURSOR_NEAR_POINT: return entity.HitTest(cursor, 0.5f) ? PICK_HIT : PICK_MISS;
    default: return NearOnScreen(entity, camera, x, y) ? PICK_HIT : PICK_MISS;
    }
}
} // namespace

CEntity* CWorld::PickEntity(int32_t componentKind, bool requireEnabled, float x, float y)
{
    Engine::CCamera* camera = m_camera ? m_camera : Engine::CCamera::GetCurrent();
    if (!camera) return nullptr;
    Math::SVector3 cursor;
    Engine::CPlaneShape playPlane(Math::V3(0, 0, 0), Math::V3(0, 0, 1));
    if (!camera->ScreenToSegment(x, y, playPlane, cursor)) return nullptr;
    const Math::SVector3 eye = camera->GetWorldTransform().position;
    const Math::SVector3 to = eye + SafeDirection(cursor - eye, Math::V3(0, 0, 1)) * 100.0f;
    Physics::CCollisionVolumeManager* volumes = m_physics ? GetCollisionVolumes() : nullptr;
    CEntity* near = nullptr;
    for (size_t i = 0; i < m_active.size(); ++i)
    {
        CEntity& entity = *m_active[i];
        if (entity.GetCursorMode() == CURSOR_NEVER || !entity.IsReady()) continue;
        const EPickHit hit = PicksEntity(entity, *camera, x, y, cursor, eye, to, volumes);
        if (hit == PICK_MISS) continue;
        if (componentKind != COMPONENT_NONE)
        {
            IComponent* component = entity.GetComponent(componentKind);
            if (!component || (requireEnabled && !component->IsEnabled())) continue;
        }
        if (hit == PICK_HIT) return &entity;
        if (!near) near = &entity;
    }
    return near;
}
