/*
 * Implements the pressable switch. ReadKeys fixes its kind, event and targets, Press decides by
 * kind whether to change state, and SetSwitch sends the event, plays the press or release
 * animation and sound, and stores the new state. Update times the automatic release of a RESTORE
 * switch. Reset returns it to off without sending any event.
 */
#include "game/props/Interruptor.h"

#include "core/defblock/DefBlock.h"
#include "game/entities/EntityFactory.h"
#include "game/props/PropEvents.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

#include <cstring>

CInterruptor::CInterruptor()
{
    m_touchable = false;
    m_useForces = false;
    m_radius = 0.5f;
    m_animated = true;
}

CInterruptor::~CInterruptor()
{
    m_sound.Release();
}

int32_t CInterruptor::GetType() const
{
    return ENTITY_INTERRUPTOR;
}

bool CInterruptor::Init(CWorld* world)
{
    CEntity::Init(world);
    ListenToWorldEvents();
    m_sound.Load("Sounds/interruptor.snd");
    return true;
}

void CInterruptor::Release()
{
    m_sound.Release();
    CEntity::Release();
}

void CInterruptor::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    // The current value is the default, so a missing key keeps whatever was set before.
    m_switchOnEvent = node.GetString("SWITCH_ON_EVENT", m_switchOnEvent.c_str());
    m_params = node.GetString("PARAMS", "");
    m_targets = ReadEventTargets(node);
    if (node.HasKey("INTERRUPTOR_TYPE"))
    {
        const char* kind = node.GetString("INTERRUPTOR_TYPE", "");
        // RESTORE and ONE_TIME are matched exactly and any other value gives a toggle; without the
        // key the kind stays as it was.
        m_kind = std::strcmp(kind, "RESTORE") == 0 ? KIND_RESTORE : std::strcmp(kind, "ONE_TIME") == 0 ? KIND_ONE_TIME
                                                                                                      : KIND_TOGGLE;
    }
    m_restoreTime = ReadLevelFloat(node, "RESTORE_TIME", 2.0f);
    m_invertEvent = node.GetBool("INVERT_EVENT", false);
}

void CInterruptor::Press()
{
    switch (m_kind)
    {
    case KIND_RESTORE:
        // A RESTORE switch ignores presses while on, and each accepted press restarts its clock
        // from 0.
        if (m_on) return;
        m_restoreClock = 0;
        SetSwitch(true);
        return;
    case KIND_ONE_TIME:
        if (!m_on) SetSwitch(true);
        return;
    default: SetSwitch(!m_on); return;
    }
}

void CInterruptor::SetSwitch(bool on)
{
    if (m_targets.empty())
        SendPropEvent(m_world, m_switchOnEvent, m_id, m_params, m_targets);
    else
        SendPropEvent(m_world, on != m_invertEvent ? "INT_ON" : "INT_OFF", m_id, m_params, m_targets);
    if (on)
    {
        PlayAnim("Pulsar", false, -1.0f);
        m_sound.Play2D();
    }
    else
    {
        PlayAnim("Soltar", false, -1.0f);
        m_sound.PlayAt(m_position, kSoundRange);
    }
    m_on = on;
}

void CInterruptor::Update(float dt)
{
    if (m_kind == KIND_RESTORE && m_on)
    {
        m_restoreClock += dt;
        // The comparison is strict: with RESTORE_TIME 2, the switch turns off on the first step
        // whose clock passes 2.
        if (m_restoreClock > m_restoreTime) SetSwitch(false);
    }
    CEntity::Update(dt);
}

void CInterruptor::Reset()
{
    SetState(ENTITY_STATE_READY);
    // The state is cleared directly rather than through SetSwitch, so a reset sends no event and
    // plays no sound.
    m_on = false;
    PlayAnim("Soltar", false, -1.0f);
    m_restoreClock = 0;
    CEntity::Reset();
}

void CInterruptor::DebugPrint(std::string& text)
{
    CEntity::DebugPrint(text);
    text += m_on ? "State: ON\n" : "State: OFF\n";
}
