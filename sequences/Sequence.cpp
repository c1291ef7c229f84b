/*
 * Implements the base scene's request for the bars and the moving of the heroine's physics body
 * out of the world and back.
 */
#include "sequences/Sequence.h"

#include "sequences/SequenceManager.h"

#include "game/components/Component.h"
#include "game/entities/Entity.h"
#include "game/world/World.h"

namespace
{
// Sets heroine to the world's player character (null when there is no world) and returns her
// physics component, or null.
IComponent* PlayerBody(CWorld* world, CEntity** heroine)
{
    *heroine = world ? world->GetPlayerCharacter() : nullptr;
    return *heroine ? (*heroine)->GetComponent(COMPONENT_PHYSIC) : nullptr;
}
} // namespace

// A definition is still required because the destructor is pure virtual.
CSequence::~CSequence() = default;

void CSequence::SetShowBars(bool show)
{
    m_showBars = show;
    // Puts the manager's bar alpha at the far end: 0 when showing, so UpdateBars fades it up.
    if (m_manager) m_manager->SetBarAlpha(show ? 0.0f : 1.0f);
}

void CSequence::DetachPlayerBody()
{
    CEntity* heroine = nullptr;
    if (IComponent* body = PlayerBody(m_world, &heroine)) body->Deactivate();
}

void CSequence::AttachPlayerBody()
{
    CEntity* heroine = nullptr;
    IComponent* body = PlayerBody(m_world, &heroine);
    if (!heroine) return;
    // Setting her where she stands brings the body to her before it rejoins.
    heroine->SetPosition(heroine->GetPosition(), false);
    if (body) body->Activate();
}
