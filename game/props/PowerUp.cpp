/*
 * Drives a floating treasure or heart that vanishes when collected. ReadKeys decides the kind from
 * POWERUP_TYPE or the name and lets SetKind load the matching model and particles. The oscillating
 * movement component added in Create keeps it floating. A touch starts a one-second rise, grow and
 * fade in Update that ends by disabling a level power-up or deleting a spawned one. Reset and the
 * restart event bring level ones back and delete spawned ones. Silence is worked out from the
 * saved treasure mask, at once for spawned power-ups and in OnLevelLoaded for level ones.
 */
#include "game/props/PowerUp.h"

#include "core/defblock/DefBlock.h"
#include "core/save/SaveManager.h"
#include "engine/models/ModelInstance.h"
#include "game/components/ComponentMovil.h"
#include "game/entities/EntityFactory.h"
#include "game/props/PropEvents.h"
#include "game/world/World.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

CPowerUp::CPowerUp()
{
    m_touchable = true;
    m_cursorMode = CURSOR_NEVER;
    m_radius = 0.5f;
    m_useForces = true;
}

int32_t CPowerUp::GetType() const
{
    return ENTITY_POWERUP;
}

bool CPowerUp::Init(CWorld* world)
{
    CEntity::Init(world);
    // Listening is needed for OnWorldEvent to see the restart event.
    ListenToWorldEvents();
    return true;
}

void CPowerUp::Create()
{
    // The early return keeps a power-up that already has a movement component from getting a
    // second one.
    if (GetComponent(COMPONENT_MOVIL)) return;
    auto* movil = dynamic_cast<CComponentMovil*>(AddComponent(COMPONENT_MOVIL));
    if (!movil) return;
    movil->SetBehaviour(CComponentMovil::BEHAVIOUR_OSCILLATE_IN_PLACE);
    movil->PrepareFromEntity();
}

void CPowerUp::ReadKeys(const CDefBlock& node)
{
    // Only power-ups read from a level pass here, so m_spawned stays true just for those made at
    // run time.
    m_spawned = false;
    CEntity::ReadKeys(node);
    // The floating centre is where the level put it.
    if (auto* movil = dynamic_cast<CComponentMovil*>(GetComponent(COMPONENT_MOVIL))) movil->PrepareFromEntity();
    const char* type = node.GetString("POWERUP_TYPE", "");
    int32_t kind = KIND_NONE;
    // An empty POWERUP_TYPE falls back to the name prefix: "Tesoro7" becomes a treasure, "SaludA"
    // a heart, anything else stays KIND_NONE.
    if (std::strcmp(type, "TESORO") == 0 || (!*type && NameMatchesPrefix(m_name, "Tesoro")))
        kind = KIND_TREASURE;
    else if (std::strcmp(type, "SALUD") == 0 || (!*type && NameMatchesPrefix(m_name, "Salud")))
        kind = KIND_HEALTH;
    m_treasureId = node.GetInt("TESOROID", 0);
    SetKind(kind);
}

void CPowerUp::SetKind(int32_t kind)
{
    m_kind = kind;
    // Old models and particles go first, so changing the kind never leaves two models; KIND_NONE
    // ends with none.
    ReleaseModels();
    ReleaseParticles();
    std::string path;
    if (kind == KIND_TREASURE)
    {
        const bool known = m_treasureId >= 1 && m_treasureId <= int32_t(SSaveSlot::kTreasureCount);
        // Treasure 3 loads "Models/TesoroC.mdl"; an id of 0 or above kTreasureCount loads the 'A'
        // model.
        path = std::string("Models/Tesoro") + char('A' + (known ? m_treasureId - 1 : 0)) + ".mdl";
    }
    else if (kind == KIND_HEALTH)
        path = "Models/Corazon.mdl";
    else
        return;
    // A power-up given at run time (an amphora's treasure) knows the saved
    // game at once; level ones learn it once the level is loaded.
    if (m_spawned) UpdateSilent();
    if (Engine::CModelInstance* model = AddModel(path.c_str(), true, {}, false)) model->SetFresnel(true);
    AddParticles("ParticleSystems/Tesoro.ps", {}, true);
}

void CPowerUp::OnLevelLoaded()
{
    UpdateSilent();
}

void CPowerUp::UpdateSilent()
{
    m_silent = false;
    if (m_kind != KIND_TREASURE || m_treasureId == kAlwaysNewTreasure || !m_world) return;
    const IGameTables* tables = m_world->GetGameHooks().tables;
    const uint32_t bit = CSaveManager::TreasureBit(m_treasureId);
    // A zero bit counts as no saved-game bit, so such a treasure is never silent; without game
    // tables it is not silent either.
    m_silent = tables && bit != 0 && (tables->GetSavedTreasureMask() & bit) != 0;
}

void CPowerUp::SetFloating(bool on)
{
    if (IComponent* movil = GetComponent(COMPONENT_MOVIL))
        movil->SetState(on ? CComponentMovil::MOVIL_MOVING : CComponentMovil::MOVIL_NONE);
}

void CPowerUp::OnTouchedByPlayer(CEntity* character)
{
    (void)character;
    if (m_collected || m_state != ENTITY_STATE_READY) return;
    m_collected = true;
    m_touchable = false;
    m_collectClock = 0;
    m_collectedAt = m_position;
    SetFloating(false);
    // Velocity and impulse are cleared, so forces from the touch do not push it off its straight
    // rise.
    m_velocity = {};
    ClearImpulse();
}

void CPowerUp::Update(float dt)
{
    // One turn takes kSpinPeriod seconds: a 0.75 s step adds pi, half a turn; fmod keeps the angle
    // within one turn.
    m_spin = std::fmod(m_spin + dt * 2.0f * std::numbers::pi_v<float> / kSpinPeriod, 2.0f * std::numbers::pi_v<float>);
    const float c = std::cos(m_spin), s = std::sin(m_spin);
    // The axes describe a turn about Y by the spin angle, applied on top of the level rotation.
    SetRotation(m_initialRotation * Math::QuatFromAxes(Math::V3(c, 0, -s), Math::V3(0, 1, 0), Math::V3(s, 0, c)), false);
    if (!m_collected)
    {
        CEntity::Update(dt);
        return;
    }
    m_collectClock += dt;
    const float t = std::fmin(m_collectClock, kCollectTime);
    // Halfway through, at t 0.5, it is 1 unit above where it was touched, twice its scale and at
    // alpha 0.5; t stops at 1 (2 units up, three times the scale, fully faded).
    SetPosition(m_collectedAt + Math::V3(0, kRiseSpeed * t, 0), false);
    SetScale(m_initialScale * (1.0f + 2.0f * t));
    SetModelsColour(Engine::MakeColor(1, 1, 1, 1.0f - t));
    CEntity::Update(dt);
    if (m_collectClock >= kCollectTime) SetState(m_spawned ? ENTITY_STATE_MARKED_FOR_DELETE : ENTITY_STATE_DISABLED);
}

bool CPowerUp::OnWorldEvent(const SWorldEvent& event)
{
    // A run-time power-up (an amphora's content) goes with the restart: the
    // amphora is whole again and gives it anew.
    if (event.name == "CORVANE_RESTART" && m_spawned && m_state != ENTITY_STATE_MARKED_FOR_DELETE)
        SetState(ENTITY_STATE_MARKED_FOR_DELETE);
    return CEntity::OnWorldEvent(event);
}

void CPowerUp::Reset()
{
    if (m_spawned)
    {
        // A spawned power-up never comes back; the amphora gives a new one.
        SetState(ENTITY_STATE_MARKED_FOR_DELETE);
        return;
    }
    SetState(ENTITY_STATE_READY);
    m_collected = false;
    m_touchable = true;
    m_collectClock = 0;
    ResetModelsColour();
    CEntity::Reset();
    SetScale(m_initialScale);
    m_velocity = {};
    ClearImpulse();
    SetFloating(true);
}
