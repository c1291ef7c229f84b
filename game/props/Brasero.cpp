/*
 * Implements the brazier prop. It reads its level keys, and on its first update asks the world for
 * a wisp entity and places it at its spawn point. It keeps that wisp's id until a removal event
 * for the same id clears it.
 */
#include "game/props/Brasero.h"

#include "core/defblock/DefBlock.h"
#include "engine/scene/IDbgDraw.h"
#include "game/entities/EntityFactory.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

CBrasero::CBrasero()
{
    m_touchable = false;
    m_cursorMode = CURSOR_NEVER;
    m_radius = 2.0f;
}

int32_t CBrasero::GetType() const
{
    return ENTITY_ALTARFAVOR;
}

void CBrasero::Create()
{
    AddParticles("ParticleSystems/FuegoAltarPoder.ps", {}, true);
}

void CBrasero::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    m_hasFuegoLife = node.HasKey("FUEGO_LIFE");
    // FUEGO_LIFE counts only when the key is present; otherwise the flag stays false and the life
    // is 0.
    m_fuegoLife = m_hasFuegoLife ? ReadLevelFloat(node, "FUEGO_LIFE", 0.0f) : 0.0f;
    m_disabled = node.GetBool("BRASERO_DISABLED", false);
    // It learns of its wisp's removal by "REM_ENTITY".
    if (m_world) ListenToWorldEvents();
}

void CBrasero::Update(float dt)
{
    CEntity::Update(dt);
    if (m_spawned || m_disabled || !m_world) return;
    // The flag is set before the spawn call, so a spawn that returns null is not retried on later
    // steps.
    m_spawned = true;
    CEntity* wisp = m_world->SpawnEntity(ENTITY_FUEGOFATUO);
    if (!wisp) return;
    wisp->SetPosition(GetSpawnPoint(), true);
    m_wispId = wisp->GetId();
}

bool CBrasero::OnWorldEvent(const SWorldEvent& event)
{
    // A sender id of 0 is ignored, so a removal event can never match the unset wisp id.
    if (event.name == kEventRemEntity && event.senderId != 0 && event.senderId == m_wispId) m_wispId = 0;
    return CEntity::OnWorldEvent(event);
}

void CBrasero::DebugPrint(std::string& text)
{
    CEntity::DebugPrint(text);
    // The sphere's radius is twice the entity radius, so 4 units with the default radius of 2.
    if (Engine::IDbgDraw* draw = m_world ? m_world->GetServices().dbgDraw : nullptr)
        draw->DrawSphere(m_position, 2.0f * m_radius, Engine::MakeColor(1, 0.5f, 0, 1));
}
