/*
 * Moves an entity each step in one of several ways: straight along its facing, through a cycle of
 * targets, after the player's focus point, or in a sine oscillation around a base position, which
 * GOTO_TARGET_OSCILLATE adds on top of the target drive. ReadKeys takes the base position from the
 * entity and appends targets from the level block. Init resets the state to moving, the behaviour
 * to GOTO_TARGET, the index to zero and the leg start to the current position. Update decides when
 * a target is passed and advances the index; kinematic bodies get a target, the rest an impulse or
 * velocity.
 */
#include "game/components/ComponentMovil.h"

#include "core/defblock/DefBlock.h"
#include "game/components/ComponentBody.h"
#include "game/components/ComponentPhysic.h"
#include "game/entities/Entity.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kStateNames[] = {"MOVIL_NONE", "MOVIL_MOVING"};
const char* const kBehaviourNames[] = {
    "NONE", "STRAIGHT", "GOTO_TARGET", "OSCILLATE_IN_PLACE", "GOTO_TARGET_OSCILLATE", "FOLLOW_PLAYER"};

// True when v lies between from (exclusive) and to (inclusive), either way.
bool Between(float from, float v, float to)
{
    // Example: Between(0, 5, 5.2) is true and Between(0, 5, 3) is false; when from equals to, the
    // result is always false.
    return from < to ? (v > from && v <= to) : (v < from && v >= to);
}
} // namespace

IComponent* MakeComponentMovil(CEntity* owner)
{
    return new CComponentMovil(owner);
}

const char* CComponentMovil::GetStateName(int32_t state)
{
    return state >= 0 && state <= 1 ? kStateNames[state] : "xx ERROR xx";
}

const char* CComponentMovil::GetBehaviourName(int32_t behaviour)
{
    return behaviour >= 0 && behaviour <= 5 ? kBehaviourNames[behaviour] : "xx ERROR xx";
}

bool CComponentMovil::Init()
{
    m_state = MOVIL_MOVING;
    m_behaviour = BEHAVIOUR_GOTO_TARGET;
    m_targetIndex = 0;
    m_legStart = m_owner->GetPosition();
    return true;
}

void CComponentMovil::PrepareFromEntity()
{
    m_basePosition = m_owner->GetPosition();
}

void CComponentMovil::ReadKeys(const CDefBlock& node)
{
    PrepareFromEntity();
    m_speed = ReadLevelFloat(node, "SPEED", 0.0f);
    const char* behaviour = node.GetString("BEHAVIOUR", "GOTO_TARGET");
    // Only these three names are matched; any other string, STRAIGHT and FOLLOW_PLAYER included,
    // leaves m_behaviour unchanged.
    for (int32_t b : {BEHAVIOUR_GOTO_TARGET, BEHAVIOUR_OSCILLATE_IN_PLACE, BEHAVIOUR_GOTO_TARGET_OSCILLATE})
        if (std::strcmp(behaviour, kBehaviourNames[b]) == 0) m_behaviour = b;
    CDefBlock targets = node.GetChild("TARGETS");
    // A missing TARGETS child adds nothing; entries are appended to targets already present, so
    // reading twice duplicates them.
    const uint32_t count = targets.IsValid() ? targets.GetChildCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        CDefBlock child = targets.GetChildAt(i);
        m_targets.push_back(Math::V3(ReadLevelFloat(child, "X", 0), ReadLevelFloat(child, "Y", 0),
                                     ReadLevelFloat(child, "Z", 0)));
    }
    m_autoAdvance = node.GetInt("AUTO_ADVANCE", 1) != 0;
    // Each default is the current member value, so an absent key keeps the built-in value or
    // whatever code set before.
    m_oscDampX = ReadLevelFloat(node, "OSC_DAMP_X", m_oscDampX);
    m_oscDampY = ReadLevelFloat(node, "OSC_DAMP_Y", m_oscDampY);
    m_oscAmountX = ReadLevelFloat(node, "OSC_AMOUNT_X", m_oscAmountX);
    m_oscAmountY = ReadLevelFloat(node, "OSC_AMOUNT_Y", m_oscAmountY);
}

void CComponentMovil::SetSingleTarget(Math::SVector3 target)
{
    m_targets.clear();
    m_targets.push_back(target);
    m_targetIndex = 0;
    // The leg restarts here so the dot test in Passed measures from the current position.
    m_legStart = m_owner->GetPosition();
    m_state = MOVIL_MOVING;
}

void CComponentMovil::AddTargets(const std::vector<Math::SVector3>& targets)
{
    m_targets.insert(m_targets.end(), targets.begin(), targets.end());
}

bool CComponentMovil::Passed(Math::SVector3 p, Math::SVector3 target) const
{
    const bool gotoBehaviour =
        m_behaviour == BEHAVIOUR_GOTO_TARGET || m_behaviour == BEHAVIOUR_GOTO_TARGET_OSCILLATE;
    // The target counts as passed once, on any axis, it lies between the previous target (the last
    // one for index 0) and the position. Example: previous x 0, target x 5, position x 5.2 gives
    // true. An axis where previous and target are equal never triggers, and z is checked only when
    // m_depthAware is set.
    if (gotoBehaviour && m_passByPrevious && m_targets.size() >= 2)
    {
        const size_t previousIndex = m_targetIndex == 0 ? m_targets.size() - 1 : size_t(m_targetIndex) - 1;
        const Math::SVector3 previous = m_targets[previousIndex];
        return Between(previous.x, target.x, p.x) || Between(previous.y, target.y, p.y) ||
               (m_depthAware && Between(previous.z, target.z, p.z));
    }
    // Otherwise the target counts as passed when the position is at or beyond it in x and y, seen
    // from the leg start. Example: start (0,0), target (4,0), position (4.1,0) gives -4 * 0.1 =
    // -0.4, so it is passed.
    const float dot =
        (m_legStart.x - target.x) * (p.x - target.x) + (m_legStart.y - target.y) * (p.y - target.y);
    return dot <= 0.0f;
}

void CComponentMovil::Update(float dt)
{
    if (m_state == MOVIL_NONE) return;
    CComponentPhysic* kinematic = GetKinematicBody(*m_owner);
    const Math::SVector3 position = m_owner->GetPosition();
    if (m_behaviour == BEHAVIOUR_STRAIGHT)
    {
        // STRAIGHT ignores targets: a kinematic body steps speed*dt along the facing with the
        // entity position kept in step; otherwise the velocity is set.
        const Math::SVector3 velocity = m_owner->GetDirection() * m_speed;
        if (kinematic)
        {
            const Math::SVector3 next = position + velocity * dt;
            kinematic->SetKinematicTarget(next);
            m_owner->SetPosition(next, false);
        }
        else
            m_owner->SetVelocity(velocity);
        return;
    }
    const bool drives = m_behaviour == BEHAVIOUR_GOTO_TARGET ||
                        m_behaviour == BEHAVIOUR_GOTO_TARGET_OSCILLATE ||
                        m_behaviour == BEHAVIOUR_FOLLOW_PLAYER;
    if (drives)
    {
        Math::SVector3 target;
        if (m_behaviour == BEHAVIOUR_FOLLOW_PLAYER)
        {
            CEntity* player = m_owner->GetWorld() ? m_owner->GetWorld()->GetPlayerCharacter() : nullptr;
            if (player) player->GetFocusPoint(target, nullptr);
        }
        else
        {
            // An empty list or a stale index returns from Update, so GOTO_TARGET_OSCILLATE also
            // skips its oscillation this step.
            if (m_targetIndex < 0 || size_t(m_targetIndex) >= m_targets.size()) return;
            target = m_targets[size_t(m_targetIndex)];
        }
        if (Passed(position, target))
        {
            // With exactly one target, movement stops and the velocity is zeroed; without
            // auto-advance it stops but the velocity is kept.
            if (m_targets.size() == 1)
            {
                m_state = MOVIL_NONE;
                m_owner->SetVelocity({});
                return;
            }
            if (!m_autoAdvance)
            {
                m_state = MOVIL_NONE;
                return;
            }
            m_legStart = position;
            if (!m_targets.empty())
            {
                // Example: with 3 targets, index 2 wraps to 0; FOLLOW_PLAYER advances the index
                // but keeps chasing the player.
                m_targetIndex = (m_targetIndex + 1) % int32_t(m_targets.size());
                if (m_behaviour != BEHAVIOUR_FOLLOW_PLAYER) target = m_targets[size_t(m_targetIndex)];
            }
        }
        // Exactly on the target, UnitOrZero gives zero and nothing moves. Kinematic bodies step
        // v*dt; others get v added as an impulse each step.
        const Math::SVector3 v = UnitOrZero(target - position) * m_speed;
        if (kinematic)
            kinematic->SetKinematicTarget(position + v * dt);
        else
            m_owner->AddImpulse(v);
    }
    if (m_behaviour == BEHAVIOUR_OSCILLATE_IN_PLACE || m_behaviour == BEHAVIOUR_GOTO_TARGET_OSCILLATE)
        Oscillate(dt);
}

void CComponentMovil::Oscillate(float dt)
{
    // The counters are read before they advance, so the first step uses sin(0) = 0. Example:
    // counter 1, damp 1.25, amount 0.3 gives an offset of about 0.285.
    const float desiredX = m_basePosition.x + std::sin(m_CounterX * m_oscDampX) * m_oscAmountX;
    const float desiredY = m_basePosition.y + std::sin(m_CounterY * m_oscDampY) * m_oscAmountY;
    m_CounterX += dt;
    m_CounterY += dt;
    // Past 10000 the counter restarts at zero, so the phase resets and the sine jumps once.
    if (m_CounterX > 10000.0f) m_CounterX = 0;
    if (m_CounterY > 10000.0f) m_CounterY = 0;
    Math::SVector3 o = Math::V3(desiredX, desiredY, m_owner->GetPosition().z) - m_basePosition;
    o.z = 0;
    // Kinematic bodies are sent to the base plus the offset scaled by dt; others get the offset as
    // velocity when m_driveVelocity is set, else as an impulse.
    if (CComponentPhysic* kinematic = GetKinematicBody(*m_owner))
        kinematic->SetKinematicTarget(m_basePosition + o * dt);
    else if (m_driveVelocity)
        m_owner->SetVelocity(o);
    else
        m_owner->AddImpulse(o);
}

void CComponentMovil::DebugPrint(std::string& text)
{
    IComponent::DebugPrint(text);
    // Each formatted piece is written into this 320-byte buffer before being appended; snprintf
    // cuts off anything longer.
    char line[320];
    std::snprintf(line, sizeof line,
                  "Parent ID: %d State: %s Behaviour: %s\nSpeed: %.2f CurrTargetIndex: %d\n",
                  m_owner->GetId(), GetStateName(m_state), GetBehaviourName(m_behaviour), double(m_speed),
                  m_targetIndex);
    text += line;
    for (size_t i = 0; i < m_targets.size(); ++i)
    {
        const Math::SVector3& t = m_targets[i];
        std::snprintf(line, sizeof line, "   Node: %d - OriginPos: %.2f %.2f %.2f\n", int(i), double(t.x),
                      double(t.y), double(t.z));
        text += line;
    }
    // Oscillation counters and settings are printed only for the two oscillating behaviours.
    if (m_behaviour == BEHAVIOUR_OSCILLATE_IN_PLACE || m_behaviour == BEHAVIOUR_GOTO_TARGET_OSCILLATE)
    {
        std::snprintf(
            line, sizeof line,
            "m_CounterX: %.2f - m_CounterY: %.2f - BasePos: %.2f %.2f %.2f\nOscDampX: %.2f OscDampY: "
            "%.2f OscAmountX: %.2f OscAmountY: %.2f\n",
            double(m_CounterX), double(m_CounterY), double(m_basePosition.x), double(m_basePosition.y),
            double(m_basePosition.z), double(m_oscDampX), double(m_oscDampY), double(m_oscAmountX),
            double(m_oscAmountY));
        text += line;
    }
}
