/*
 * Implements the lock stone. Update searches the world for an unlocked block carrying the same
 * BLOCKID within reach, locks it and pulls it toward the stone for kPullTime. It then seats the
 * block, and each target gets INT_ON. The locked block is kept as an id and looked up again on
 * every step.
 */
#include "game/props/PiedraCerradura.h"

#include "core/defblock/DefBlock.h"
#include "game/entities/EntityFactory.h"
#include "game/props/Bloque.h"
#include "game/props/PropEvents.h"
#include "game/world/World.h"

CPiedraCerradura::CPiedraCerradura()
{
    m_touchable = false;
    m_cursorMode = CURSOR_NEVER;
    m_radius = 0.5f;
}

int32_t CPiedraCerradura::GetType() const
{
    return ENTITY_PIEDRA_CERRADURA;
}

void CPiedraCerradura::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    m_blockId = node.GetInt("BLOCKID", 0);
    m_targets = ReadEventTargets(node);
}

CBloque* CPiedraCerradura::FindMatchingBlock() const
{
    if (m_blockId == 0 || !m_world) return nullptr;
    for (CEntity* entity : m_world->GetEntities())
    {
        if (entity->GetType() != ENTITY_BLOQUE) continue;
        auto* block = dynamic_cast<CBloque*>(entity);
        // The first match in world order wins, and the hit test uses kReach as its tolerance.
        if (block && block->GetBlockId() == m_blockId && !block->IsLocked() && HitTest(block->GetPosition(), kReach))
            return block;
    }
    return nullptr;
}

void CPiedraCerradura::Update(float dt)
{
    CEntity::Update(dt);
    if (m_lockState == 0)
    {
        CBloque* block = FindMatchingBlock();
        if (!block) return;
        block->LockIntoPlace();
        m_lockedEntity = block->GetId();
        m_lockState = 1;
        m_clock = 0;
        return;
    }
    if (m_lockState != 1) return;
    auto* block = m_world ? dynamic_cast<CBloque*>(m_world->FindEntityById(m_lockedEntity)) : nullptr;
    if (!block)
    {
        m_lockState = 0;
        m_lockedEntity = 0;
        return;
    }
    m_clock += dt;
    if (m_clock < kPullTime)
    {
        // Each step closes a quarter of the remaining gap whatever dt is: a gap of 4 becomes 3,
        // then 2.25.
        block->Teleport(block->GetPosition() + (m_position - block->GetPosition()) * kPullShare);
        return;
    }
    block->Teleport(m_position + kSeat);
    block->PlayAnim("Pose", false, -1.0f);
    m_lockState = 2;
    for (const std::string& target : m_targets)
        SendPropEvent(m_world, "INT_ON", m_id, "", {target});
}

void CPiedraCerradura::Reset()
{
    m_lockState = 0;
    m_clock = 0;
    m_lockedEntity = 0;
    CEntity::Reset();
}
