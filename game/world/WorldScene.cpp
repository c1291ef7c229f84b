/*
 * Submits the world's non-null static meshes through SubmitIfVisible, then the visible, non-null
 * model instances of each active entity that is ready and not hiding its models.
 */
#include "game/world/WorldScene.h"

#include "engine/models/ModelInstance.h"
#include "game/entities/Entity.h"
#include "game/world/World.h"

void SubmitWorldScene(const CWorld& world)
{
    for (const TRefPtr<Engine::CModelInstance>& mesh : world.GetStaticMeshes())
        if (mesh) mesh->SubmitIfVisible();
    for (const CEntity* entity : world.GetActiveEntities())
    {
        if (!entity->IsReady() || entity->AreModelsHidden()) continue;
        for (const CEntity::SModelEntry& model : entity->GetModels())
            if (model.visible && model.instance) model.instance->SubmitIfVisible();
    }
}
