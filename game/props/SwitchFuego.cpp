/*
 * Keeps a brazier's lit state. ReadKeys stores its event, parameters and targets. SetLit adds fire
 * particles and a light at the flame point when lit and removes them when put out, and the first
 * change from unlit to lit sends the event. Reset puts it out without sending anything.
 */
#include "game/props/SwitchFuego.h"

#include "core/defblock/DefBlock.h"
#include "game/entities/EntityFactory.h"
#include "game/props/PropEvents.h"
#include "game/world/World.h"

#include <cstdio>

CSwitchFuego::CSwitchFuego()
{
    m_touchable = false;
    m_cursorMode = CURSOR_NEVER;
    m_radius = 5.0f;
}

int32_t CSwitchFuego::GetType() const
{
    return ENTITY_SWITCHFUEGO;
}

bool CSwitchFuego::Init(CWorld* world)
{
    CEntity::Init(world);
    ListenToWorldEvents();
    return true;
}

void CSwitchFuego::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    m_switchOnEvent = node.GetString("SWITCH_ON_EVENT", "");
    m_params = node.GetString("PARAMS", "");
    m_targets = ReadEventTargets(node);
    // "BraseroMena" braziers burn one unit above their origin instead of at the statue's default
    // offset.
    if (NameMatchesPrefix(m_name, "BraseroMena")) m_flameOffset = Math::V3(0, 1, 0);
}

SVector3 CSwitchFuego::GetFlamePoint() const
{
    // The offset is scaled per axis before rotating: at scale 2 the default offset becomes (10.4,
    // 9, -7.8).
    const SVector3 scaled = Math::V3(m_flameOffset.x * m_scale.x, m_flameOffset.y * m_scale.y, m_flameOffset.z * m_scale.z);
    return m_position + Math::Rotate(m_rotation, scaled);
}

void CSwitchFuego::SetLit(bool lit)
{
    const bool wasLit = m_lit;
    m_lit = lit;
    if (!lit)
    {
        ReleaseParticles();
        ReleaseLights();
        return;
    }
    // The empty checks keep relighting a burning switch from stacking a second fire or light.
    if (m_particles.empty())
    {
        // The fire grows with the statue.
        m_scaleParticles = true;
        // The flame point is passed relative to the entity's position.
        AddParticles("ParticleSystems/FuegoEstatuaHestia.ps", GetFlamePoint() - m_position, true);
    }
    if (m_lights.empty())
        AddLight(15.0f, 2.0f, Engine::MakeColor(0.6f, 0.4f, 0.1f, 1), true, Math::V3(0, 6.0f * m_scale.y, -3.0f));
    if (wasLit) return;
    if (m_targets.empty())
        SendPropEvent(m_world, m_switchOnEvent, m_id, m_params, m_targets);
    else
        SendPropEvent(m_world, m_switchOnEvent.empty() ? std::string("INT_ON") : m_switchOnEvent, m_id, m_params,
                      m_targets);
}

void CSwitchFuego::Reset()
{
    m_lit = false;
    ReleaseParticles();
    ReleaseLights();
    CEntity::Reset();
}

void CSwitchFuego::DebugPrint(std::string& text)
{
    CEntity::DebugPrint(text);
    char line[32];
    std::snprintf(line, sizeof line, "On: %d\n", int(m_lit));
    text += line;
}
