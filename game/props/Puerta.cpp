/*
 * Runs a gate held shut by a lock count. ReadKeys takes its orientation, locks and size, and
 * Create builds the symbol model, a draggable component and a physics box free on one axis. Each
 * unlock event lowers the count until the gate opens and becomes draggable. Update copies the
 * body's rotation, brakes the free axis and fades the symbol's glow in. Big gates play two metal
 * sounds on animation events and listen to their animation graphs from Create until Release or
 * destruction.
 */
#include "game/props/Puerta.h"

#include "core/defblock/DefBlock.h"
#include "engine/anim/AnimGraphInstance.h"
#include "engine/models/ModelInstance.h"
#include "game/components/ComponentArrastrable.h"
#include "game/components/ComponentPhysic.h"
#include "game/entities/EntityFactory.h"
#include "game/props/PropEvents.h"
#include "game/props/PropMotion.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// The symbol's glow at full strength.
const Engine::SColor kSymbolGlow = Engine::MakeColor(0.25f, 0.2f, 0.05f, 1);
} // namespace

CPuerta::CPuerta()
{
    m_damage = 1;
    m_animated = true;
}

CPuerta::~CPuerta()
{
    // Listeners are removed here as well as in Release, so no animation graph still holds this
    // gate once it is gone.
    ListenToAnimations(false);
    m_metal1.Release();
    m_metal2.Release();
}

int32_t CPuerta::GetType() const
{
    return ENTITY_PUERTA;
}

bool CPuerta::Init(CWorld* world)
{
    CEntity::Init(world);
    ListenToWorldEvents();
    return true;
}

void CPuerta::Release()
{
    ListenToAnimations(false);
    m_metal1.Release();
    m_metal2.Release();
    CEntity::Release();
}

void CPuerta::ReadKeys(const CDefBlock& node)
{
    // Create needs the gate's kind before the common keys run it.
    m_horizontal = node.GetBool("HORIZONTAL", false);
    // A negative LOCKS value counts as 0, so such a gate starts open.
    m_locks = std::max(0, node.GetInt("LOCKS", 0));
    m_big = NameMatchesPrefix(m_name, "PuertaGrande");
    CEntity::ReadKeys(node);
    // The level's own draggable block may not loosen what the gate allows.
    if (auto* drag = dynamic_cast<CComponentArrastrable*>(GetComponent(COMPONENT_ARRASTRABLE)))
    {
        // A vertical gate is blocked on X and moves on Y, a HORIZONTAL one the other way round,
        // matching the physics locks set in Create.
        drag->SetAxisBlocks(!m_horizontal, m_horizontal);
        drag->SetEnabled(m_locks == 0);
    }
}

void CPuerta::Create()
{
    if (Engine::CModelInstance* model = AddModel("Models/CompuertaA_simbolo.mdl", true, {}, false))
        model->SetFresnel(true);
    if (m_big)
    {
        m_metal1.Load("Sounds/EoloCofreAbre.snd");
        m_metal2.Load("Sounds/EoloCofreMetal2.snd");
        ListenToAnimations(true);
    }
    if (auto* drag = dynamic_cast<CComponentArrastrable*>(AddComponent(COMPONENT_ARRASTRABLE)))
    {
        drag->SetWeight(0.1f);
        drag->SetEnabled(m_locks == 0);
        drag->SetDragSoundEnabled(true);
        drag->SetAxisBlocks(!m_horizontal, m_horizontal);
        drag->SetOrigin(m_position);
    }
    if (auto* physic = dynamic_cast<CComponentPhysic*>(AddComponent(COMPONENT_PHYSIC)))
    {
        Physics::SPhysicBodyDesc& desc = physic->GetDesc();
        desc.shape = Physics::EPhysicShape::Box;
        desc.mass = 100.0f;
        desc.friction = 0.5f;
        desc.blockZ = true;
        desc.blockRotation = true;
        desc.lockX = !m_horizontal;
        desc.lockY = m_horizontal;
        // The speed limit needs a created body; when creation fails Body() returns null and Update
        // skips the physics step.
        if (physic->CreateBody()) physic->GetBody().SetSpeedLimitX(true, kSpeedLimitX);
    }
    m_useForces = true;
    // Small locked gates start without glow and fade it in on opening; big gates and gates without
    // locks glow fully from the start.
    m_symbolAlpha = m_locks > 0 && !m_big ? 0.0f : 1.0f;
    ApplySymbol();
    PlayAnim(m_locks > 0 ? "Cerrado" : "Abierto", false, -1.0f);
}

CComponentPhysic* CPuerta::Body() const
{
    auto* physic = dynamic_cast<CComponentPhysic*>(GetComponent(COMPONENT_PHYSIC));
    return physic && physic->GetBody().IsCreated() ? physic : nullptr;
}

void CPuerta::ApplySymbol()
{
    const float a = m_symbolAlpha;
    SetModelsAddedColour(Engine::MakeColor(kSymbolGlow.r * a, kSymbolGlow.g * a, kSymbolGlow.b * a, 1));
}

void CPuerta::Update(float dt)
{
    CEntity::Update(dt);
    if (CComponentPhysic* physic = Body())
    {
        Physics::CPhysicBody& body = physic->GetBody();
        SetRotation(body.GetRotation(), false);
        SVector3 v = body.GetLinearVelocity();
        // The free axis loses kFreeAxisDecay units/s each second without crossing zero: a 5 unit/s
        // slide stops after 0.25 s, about 0.33 lost per step at 60 steps a second.
        if (m_horizontal)
            v.x = DecayTowardsZero(v.x, kFreeAxisDecay * dt);
        else
            v.y = DecayTowardsZero(v.y, kFreeAxisDecay * dt);
        body.SetLinearVelocity(v, {});
    }
    if (m_fading)
    {
        // With kSymbolFadeTime 0.75 and steps of 0.25 s the alpha goes 1/3, 2/3, 1, and then
        // fading stops.
        m_symbolAlpha = std::min(1.0f, m_symbolAlpha + dt / kSymbolFadeTime);
        if (m_symbolAlpha >= 1.0f) m_fading = false;
        ApplySymbol();
    }
}

void CPuerta::Unlock()
{
    if (m_locks <= 0) return;
    // Only the event that removes the last lock opens the gate; later ones find 0 and return at
    // once.
    if (--m_locks > 0) return;
    PlayAnim("Abierto", false, -1.0f);
    // Big gates already glow fully, so only small ones fade in.
    if (!m_big) m_fading = true;
    if (IComponent* drag = GetComponent(COMPONENT_ARRASTRABLE)) drag->SetEnabled(true);
}

bool CPuerta::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name == "INT_ON" || event.name == "UNLOCK_ONE")
    {
        Unlock();
        // Unlock events are taken here and not passed to the base handler.
        return true;
    }
    return CEntity::OnWorldEvent(event);
}

void CPuerta::ListenToAnimations(bool on)
{
    for (const SModelEntry& entry : m_models)
    {
        if (!entry.graph) continue;
        if (on)
            entry.graph->AddListener(this, Engine::ANIM_GROUP_ALL);
        else
            entry.graph->RemoveListener(this);
    }
}

void CPuerta::OnAnimEvent(const Engine::AnimEvent& event)
{
    // Both metal sounds play at the gate's position and carry 50 units.
    if (event.type == Engine::METAL1) m_metal1.PlayAt(m_position, 50.0f);
    if (event.type == Engine::METAL2) m_metal2.PlayAt(m_position, 50.0f);
}
