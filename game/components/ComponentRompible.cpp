/*
 * Counts break requests, which come from a named world event or a direct Break call, and plays one
 * stage node per request until the stage limit is reached. After that it starts the explosion
 * animation once. While the explosion runs, Update watches the first model's graph and fades all
 * models out; when the graph leaves the explosion node, the entity can be marked for deletion.
 * ResetBreak returns it to the unbroken pose.
 */
#include "game/components/ComponentRompible.h"

#include "core/defblock/DefBlock.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimGraphInstance.h"
#include "game/entities/Entity.h"

#include <algorithm>
#include <cstdio>

IComponent* MakeComponentRompible(CEntity* owner)
{
    return new CComponentRompible(owner);
}

void CComponentRompible::ReadKeys(const CDefBlock& node)
{
    // A negative stage count becomes 0, so the first break goes straight to the explosion.
    m_maxPhases = std::max(0, node.GetInt("MAX_FASES", 2));
    m_breakEvent = node.GetString("ROMPER_ON_EVENT", "");
    m_explosionAnim = node.GetString("EXPLOTA_ANIM", "");
    // The entity listens to world events only when a break event is named.
    if (!m_breakEvent.empty()) m_owner->ListenToWorldEvents();
}

bool CComponentRompible::OnWorldEvent(const SWorldEvent& event)
{
    if (m_breakEvent.empty() || event.name != m_breakEvent) return false;
    Break();
    return true;
}

bool CComponentRompible::Break()
{
    // With 2 stages, the first two breaks play Fase1 and Fase2 and return false; the third starts
    // the explosion and returns true.
    if (m_phase < m_maxPhases)
    {
        ++m_phase;
        char node[32];
        std::snprintf(node, sizeof node, "Fase%d", m_phase);
        m_owner->PlayAnim(node, false);
        return false;
    }
    // Once only: later events find it already exploding or gone.
    if (m_explosion == EXPLOSION_NONE && !m_explosionAnim.empty())
    {
        m_owner->PlayAnim(m_explosionAnim.c_str(), false);
        m_explosion = EXPLOSION_RUNNING;
        m_fadeTimer = 0;
    }
    return true;
}

bool CComponentRompible::ExplosionOver() const
{
    const auto& models = m_owner->GetModels();
    if (models.empty() || !models.front().graph) return true;
    const Engine::AnimGraphNode* node = models.front().graph->GetCurrentNode(0);
    return !node || node->name != m_explosionAnim;
}

void CComponentRompible::Update(float dt)
{
    if (m_explosion != EXPLOSION_RUNNING) return;
    if (ExplosionOver())
    {
        m_explosion = EXPLOSION_DONE;
        if (m_deleteWhenExploded) m_owner->SetState(ENTITY_STATE_MARKED_FOR_DELETE);
    }
    m_fadeTimer = std::min(m_fadeTimer + dt, kFadeTime);
    // Alpha stays 1 until 0.3 s, then follows (0.6 - timer) / 0.6; for example 0.25 at 0.45 s and
    // 0 at 0.6 s.
    m_alpha = m_fadeTimer < kFadeStart ? 1.0f : std::clamp((kFadeTime - m_fadeTimer) / kFadeTime, 0.0f, 1.0f);
    m_owner->SetModelsColour(Engine::SColor{1, 1, 1, m_alpha});
}

void CComponentRompible::ResetBreak()
{
    m_phase = 0;
    m_explosion = EXPLOSION_NONE;
    m_fadeTimer = 0;
    m_alpha = 1.0f;
    m_owner->PlayAnim("Pose", false);
    m_owner->ResetModelsColour();
}

void CComponentRompible::DebugPrint(std::string& text)
{
    IComponent::DebugPrint(text);
    char line[120];
    std::snprintf(line, sizeof line, "Parent ID: %d Fase: %d MaxFases: %d\n", m_owner->GetId(), m_phase,
                  m_maxPhases);
    text += line;
}
