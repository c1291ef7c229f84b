/*
 * Runs the spike trap. After an initial wait it alternates between retracted for OFF_TIME and out
 * for ON_TIME, playing an animation and a sound on each change. Update carries the clock over
 * phase changes, and GetBox gives the oriented box of the current phase. HitTest and CrossesBlade
 * test a point or a segment against that box in the trap's local frame. Reset, also run after
 * ReadKeys and on CORVANE_RESTART, puts it back into the initial wait.
 */
#include "game/props/Pincho.h"

#include "core/defblock/DefBlock.h"
#include "engine/models/ModelInstance.h"
#include "engine/scene/IDbgDraw.h"
#include "game/entities/EntityFactory.h"
#include "game/world/LevelValues.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CPincho::CPincho()
{
    m_touchable = true;
    m_harmful = true;
    m_damage = 1;
    m_cursorMode = CURSOR_NEVER;
    m_radius = 0.5f;
    m_animated = true;
}

CPincho::~CPincho()
{
    m_swish.Release();
    m_swoosh.Release();
}

int32_t CPincho::GetType() const
{
    return ENTITY_PINCHO;
}

bool CPincho::Init(CWorld* world)
{
    CEntity::Init(world);
    ListenToWorldEvents();
    m_swish.Load("Sounds/swish.snd");
    m_swoosh.Load("Sounds/swoosh.snd");
    return true;
}

void CPincho::Release()
{
    m_swish.Release();
    m_swoosh.Release();
    CEntity::Release();
}

void CPincho::Create()
{
    if (Engine::CModelInstance* model = AddModel("Models/Pincho.mdl", true, {}, false)) model->SetFresnel(true);
}

void CPincho::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    // Negative times would stall the cycle on one step: a phase lasts at
    // least nothing.
    m_onTime = std::max(0.0f, ReadLevelFloat(node, "ON_TIME", 1.0f));
    m_offTime = std::max(0.0f, ReadLevelFloat(node, "OFF_TIME", 3.0f));
    m_initWait = std::max(0.0f, ReadLevelFloat(node, "INIT_WAIT", 0.0f));
    Reset();
}

void CPincho::SetPhase(int32_t phase)
{
    const int32_t previous = m_phase;
    m_phase = phase;
    if (phase == PHASE_OUT)
    {
        PlayAnim("Salir", false, -1.0f);
        m_swish.PlayAt(m_position, kSoundRange);
    }
    else if (phase == PHASE_IN)
    {
        PlayAnim("Entrar", false, -1.0f);
        // The retract sound plays only when coming from out, not when the initial wait ends.
        if (previous == PHASE_OUT) m_swoosh.PlayAt(m_position, kSoundRange);
    }
}

void CPincho::Update(float dt)
{
    m_clock += dt;
    // One step may pass several short phases; each change keeps the time
    // left over, so the cycle does not drift.
    for (int guard = 0; guard < 8; ++guard)
    {
        // Example: with ON_TIME 1 and OFF_TIME 3, a trap that is out with clock 0.9 gets dt 0.3.
        // The clock reaches 1.2, drops to 0.2 and the phase turns in, which then needs 3 more.
        const float length = m_phase == PHASE_INITIAL_WAIT ? m_initWait : m_phase == PHASE_IN ? m_offTime : m_onTime;
        if (m_clock < length) break;
        m_clock -= length;
        // The initial wait always leads to the retracted phase.
        SetPhase(m_phase == PHASE_OUT ? PHASE_IN : m_phase == PHASE_IN ? PHASE_OUT : PHASE_IN);
        // A zero-length phase ends the loop after one change, so zero times advance one phase per
        // step; the guard also caps changes at 8 per step.
        if (length <= 0) break;
    }
    CEntity::Update(dt);
}

void CPincho::GetBox(SVector3& centre, SVector3& half) const
{
    if (m_phase == PHASE_OUT)
    {
        // The out box sits one unit along the trap's rotated local z axis.
        centre = m_position + Math::Rotate(m_rotation, Math::V3(0, 0, 1));
        half = kOutHalf;
    }
    else
    {
        centre = m_position;
        half = kInHalf;
    }
}

bool CPincho::HitTest(SVector3 point, float tolerance) const
{
    (void)tolerance;
    SVector3 centre, half;
    GetBox(centre, half);
    // The inverse rotation takes the point into the box's frame, where each axis is compared with
    // the grown half size.
    const SVector3 local = Math::Rotate(Math::Conjugate(m_rotation), point - centre);
    return std::fabs(local.x) <= half.x + kGrowth.x && std::fabs(local.y) <= half.y + kGrowth.y &&
           std::fabs(local.z) <= half.z + kGrowth.z;
}

bool CPincho::CrossesBlade(SVector3 from, SVector3 to) const
{
    if (m_phase != PHASE_OUT) return false;
    SVector3 centre, half;
    GetBox(centre, half);
    const SQuat inverse = Math::Conjugate(m_rotation);
    const SVector3 a = Math::Rotate(inverse, from - centre);
    const SVector3 d = Math::Rotate(inverse, to - centre) - a;
    // Slab test of the segment a + t d, t in [0, 1], against the box.
    float low = 0, high = 1;
    const float start[3] = {a.x, a.y, a.z}, dir[3] = {d.x, d.y, d.z}, extent[3] = {half.x, half.y, half.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // A segment parallel to a slab must already lie inside it, or it misses the box.
        if (std::fabs(dir[axis]) < 1e-8f)
        {
            if (std::fabs(start[axis]) > extent[axis]) return false;
            continue;
        }
        float t0 = (-extent[axis] - start[axis]) / dir[axis];
        float t1 = (extent[axis] - start[axis]) / dir[axis];
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        // Example on one axis: start -2, direction 4 and extent 0.5 give t from 0.375 to 0.625;
        // the segment hits when every axis leaves such a range non-empty.
        if (low > high) return false;
    }
    return true;
}

bool CPincho::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name == "CORVANE_RESTART") Reset();
    return CEntity::OnWorldEvent(event);
}

void CPincho::Reset()
{
    CEntity::Reset();
    m_clock = 0;
    m_phase = PHASE_INITIAL_WAIT;
    PlayAnim("Entrar", false, -1.0f);
}

void CPincho::DebugPrint(std::string& text)
{
    CEntity::DebugPrint(text);
    text += IsOut() ? "State: ON\n" : "State: OFF\n";
    Engine::IDbgDraw* draw = m_world ? m_world->GetServices().dbgDraw : nullptr;
    if (!draw) return;
    SVector3 centre, half;
    GetBox(centre, half);
    half = half + kGrowth;
    const Engine::SColor colour = Engine::MakeColor(1, 0.3f, 0, 1);
    // Each of the 12 box edges is drawn once: for each corner and each axis bit not set in it, the
    // edge runs to the corner with that bit set.
    for (int i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            if (i & (1 << axis)) continue;
            const int j = i | (1 << axis);
            auto corner = [&](int k)
            {
                return centre + Math::Rotate(m_rotation, Math::V3((k & 1) ? half.x : -half.x, (k & 2) ? half.y : -half.y,
                                                                  (k & 4) ? half.z : -half.z));
            };
            draw->DrawLine3D(corner(i), corner(j), colour);
        }
}
