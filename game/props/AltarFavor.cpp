/*
 * Runs a checkpoint altar. Init subscribes it to world events and loads its sound. ReadKeys hides
 * the altar by name prefix. SetActive is called each time the player touches it. It lights fire,
 * light and sound only on the first activation of a visible altar, but it hands over the
 * checkpoint every time. Reset clears the lit state and effects, so the next touch lights the
 * altar again.
 */
#include "game/props/AltarFavor.h"

#include "engine/models/ModelInstance.h"
#include "game/entities/EntityFactory.h"
#include "game/props/PropEvents.h"
#include "game/world/World.h"

namespace
{
// The fire particles and the light both sit this far above the altar's origin.
const SVector3 kFireOffset = {0, 2.6f, 0};
}

CAltarFavor::CAltarFavor()
{
    m_touchable = true;
    m_cursorMode = CURSOR_NEVER;
    m_radius = 4.0f;
}

CAltarFavor::~CAltarFavor()
{
    m_sound.Release();
}

int32_t CAltarFavor::GetType() const
{
    return ENTITY_ALTARFAVOR;
}

bool CAltarFavor::Init(CWorld* world)
{
    CEntity::Init(world);
    ListenToWorldEvents();
    m_sound.Load("Sounds/checkpoint.snd");
    return true;
}

void CAltarFavor::Release()
{
    m_sound.Release();
    CEntity::Release();
}

void CAltarFavor::Create()
{
    if (Engine::CModelInstance* model = AddModel("Models/BraseroCheckpoint.mdl", true, {}, false))
        model->SetFresnel(true);
}

void CAltarFavor::ReadKeys(const CDefBlock& node)
{
    m_hidden = NameMatchesPrefix(m_name, "AltarFavorOculto");
    CEntity::ReadKeys(node);
    if (m_hidden)
    {
        m_modelsHidden = true;
        // Hidden altars show no model from the moment their keys are read.
        SetModelsVisible(false);
    }
}

void CAltarFavor::SetActive(bool active)
{
    const bool wasActive = m_active;
    m_active = active;
    // Deactivation only clears the flag and leaves the effects in place.
    if (!active) return;
    // She touches it on every step she stands in it: it lights up once.
    if (!m_hidden && !wasActive)
    {
        // Old particles and lights are dropped before new ones are added, so a fire is never
        // stacked on a previous one.
        ReleaseParticles();
        ReleaseLights();
        AddParticles("ParticleSystems/FuegoAltarPoder.ps", kFireOffset, true);
        m_sound.Play2D();
        AddLight(10.0f, 2.0f, Engine::MakeColor(0, 0.2f, 0.7f, 1), true, kFireOffset);
    }
    // The checkpoint is sent on every activation, hidden or not, and only to a player that
    // implements ICheckpointOwner. For example, an altar at (10, 3, -1) gives a checkpoint of (10,
    // 5, 0).
    CEntity* player = m_world ? m_world->GetPlayerCharacter() : nullptr;
    if (auto* owner = dynamic_cast<ICheckpointOwner*>(player))
        owner->SetCheckpoint(Math::V3(m_position.x, m_position.y + kCheckpointHeight, 0));
}

void CAltarFavor::Reset()
{
    m_active = false;
    ReleaseParticles();
    ReleaseLights();
    CEntity::Reset();
    // A hidden altar is hidden again after the base reset.
    if (m_hidden) SetModelsVisible(false);
}
