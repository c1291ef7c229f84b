/*
 * Reports the portal's entity type and reads the PORTALSTART flag after the common keys, then
 * makes every model it holds cast shadows.
 */
#include "game/props/Portal.h"

#include "core/defblock/DefBlock.h"
#include "engine/models/ModelInstance.h"
#include "game/entities/EntityFactory.h"

int32_t CPortal::GetType() const
{
    return ENTITY_PORTAL;
}

void CPortal::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    m_start = node.GetBool("PORTALSTART", false);
    for (const SModelEntry& entry : GetModels())
        entry.instance->SetCastShadows(true);
}
