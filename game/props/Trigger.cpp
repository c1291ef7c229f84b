/*
 * Turns the player character's touch on a level box into an event. ReadKeys builds an axis-aligned
 * box around the position, HitTest checks points against it, and OnTouchedByPlayer either calls
 * Fire at once or starts a wait that Update counts down. Fire sends the event to its targets,
 * counts uses down and records whether the event started a scripted sequence. Restart events and
 * Reset clear a pending wait, and RESTORE_ON_DEATH triggers are put back in play on restart.
 */
#include "game/props/Trigger.h"

#include "core/defblock/DefBlock.h"
#include "engine/scene/IDbgDraw.h"
#include "game/entities/EntityFactory.h"
#include "game/props/PropEvents.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

#include <cmath>
#include <cstdio>

CTrigger::CTrigger()
{
    m_touchable = true;
    m_cursorMode = CURSOR_NEVER;
    m_radius = 1.0f;
}

int32_t CTrigger::GetType() const
{
    return ENTITY_TRIGGER;
}

bool CTrigger::Init(CWorld* world)
{
    CEntity::Init(world);
    ListenToWorldEvents();
    return true;
}

void CTrigger::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    m_event = node.GetString("EVENT", "");
    m_count = node.GetInt("COUNT", -1);
    CDefBlock box = node.GetChild("TRIGGER_BOX_SCALE");
    m_hasBox = box.IsValid();
    if (m_hasBox)
    {
        // Negative sizes would turn the box inside out: the size is its extent.
        const SVector3 half = Math::V3(std::fabs(ReadLevelFloat(box, "X", 1.0f)), std::fabs(ReadLevelFloat(box, "Y", 1.0f)),
                                       std::fabs(ReadLevelFloat(box, "Z", 1.0f))) *
                              0.5f;
        // The box ignores rotation and stays where ReadKeys placed it: X 4, Y 2, Z -6 at (10, 0,
        // 0) gives half (2, 1, 3), min (8, -1, -3) and max (12, 1, 3).
        m_boxMin = m_position - half;
        m_boxMax = m_position + half;
    }
    m_targets = ReadEventTargets(node);
    m_params = node.GetString("PARAMS", "");
    // HasKey is used, so EVENT_WAIT 0 still goes through the wait and fires on the next Update
    // instead of at once.
    m_hasWait = node.HasKey("EVENT_WAIT");
    m_wait = m_hasWait ? ReadLevelFloat(node, "EVENT_WAIT", 0.0f) : 0.0f;
    m_restoreOnDeath = node.GetBool("RESTORE_ON_DEATH", false);
    // A PLAY_LIST trigger hands its list to the music director ahead of time.
    if (m_event == "PLAY_LIST" && !m_params.empty() && m_world)
        if (IMusicDirector* music = m_world->GetGameHooks().music) music->PrepareList(m_params);
}

void CTrigger::OnTouchedByPlayer(CEntity* character)
{
    // Other characters, a null one, a disabled trigger or one already waiting are ignored.
    if (m_state != ENTITY_STATE_READY || m_waiting || !character || character->GetType() != ENTITY_CORVANE) return;
    if (m_hasWait)
    {
        m_waiting = true;
        m_waitClock = 0;
        return;
    }
    Fire();
}

void CTrigger::Update(float dt)
{
    if (!m_waiting) return;
    m_waitClock += dt;
    // The wait runs from the touch, whether or not the character is still inside.
    if (m_waitClock < m_wait) return;
    m_waiting = false;
    m_waitClock = 0;
    Fire();
}

void CTrigger::Fire()
{
    IWorldSequences* sequences = m_world ? m_world->GetSequences() : nullptr;
    // After a firing that started a sequence, firings are dropped while any sequence runs; once it
    // ends the flag clears and this firing goes ahead.
    if (m_startedScene)
    {
        if (sequences && sequences->IsSequenceRunning()) return;
        m_startedScene = false;
    }
    const bool sceneBefore = sequences && sequences->IsSequenceRunning();
    SendPropEvent(m_world, m_event, m_id, m_params, m_targets);
    // Only a sequence that was not running before the send and runs after it counts as started by
    // this trigger.
    m_startedScene = !sceneBefore && sequences && sequences->IsSequenceRunning();
    if (m_count > 0) --m_count;
    // COUNT 3 goes 2, 1, 0 and the third firing disables it; COUNT 0 fires once and disables; -1
    // never changes.
    if (m_count == 0) SetState(ENTITY_STATE_DISABLED);
}

bool CTrigger::HitTest(SVector3 point, float tolerance) const
{
    (void)tolerance;
    if (!m_hasBox) return false;
    // The bounds are inclusive and widened by kHitMargin against rounding; tolerance plays no
    // part.
    return point.x >= m_boxMin.x - kHitMargin && point.x <= m_boxMax.x + kHitMargin &&
           point.y >= m_boxMin.y - kHitMargin && point.y <= m_boxMax.y + kHitMargin &&
           point.z >= m_boxMin.z - kHitMargin && point.z <= m_boxMax.z + kHitMargin;
}

void CTrigger::Restore()
{
    m_count = 0;
    SetState(ENTITY_STATE_READY);
}

bool CTrigger::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name == "CORVANE_RESTART")
    {
        if (m_restoreOnDeath) Restore();
        // A pending wait is dropped, so it does not fire after the character has restarted.
        m_waiting = false;
        m_waitClock = 0;
    }
    return CEntity::OnWorldEvent(event);
}

void CTrigger::Reset()
{
    SetState(ENTITY_STATE_READY);
    Restore();
    m_waiting = false;
    m_waitClock = 0;
    m_startedScene = false;
    CEntity::Reset();
}

void CTrigger::DebugPrint(std::string& text)
{
    CEntity::DebugPrint(text);
    char line[256];
    std::snprintf(line, sizeof line, "Event: %s Count: %d Waiting: %d\n", m_event.c_str(), m_count, int(m_waiting));
    text += line;
    Engine::IDbgDraw* draw = m_world ? m_world->GetServices().dbgDraw : nullptr;
    if (!draw || !m_hasBox) return;
    const Engine::SColor cyan = Engine::MakeColor(0, 1, 1, 1);
    const SVector3 a = m_boxMin, b = m_boxMax;
    const SVector3 corners[8] = {Math::V3(a.x, a.y, a.z), Math::V3(b.x, a.y, a.z), Math::V3(b.x, b.y, a.z),
                                 Math::V3(a.x, b.y, a.z), Math::V3(a.x, a.y, b.z), Math::V3(b.x, a.y, b.z),
                                 Math::V3(b.x, b.y, b.z), Math::V3(a.x, b.y, b.z)};
    // Each pass draws one edge of the near face, one of the far face and the edge joining them: 12
    // edges in all.
    for (int i = 0; i < 4; ++i)
    {
        draw->DrawLine3D(corners[i], corners[(i + 1) % 4], cyan);
        draw->DrawLine3D(corners[4 + i], corners[4 + (i + 1) % 4], cyan);
        draw->DrawLine3D(corners[i], corners[4 + i], cyan);
    }
}
