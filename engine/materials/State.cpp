/*
 * Each state's Apply copies the device's current value into the state's own saved fields before
 * setting its own value, and Restore writes those saved fields back, so the object that applied a
 * state must also restore it. CStateGroup keeps heap-allocated states in a vector, makes deep
 * copies of them on copy and Clone, and deletes them in Clear.
 */
#include "engine/materials/State.h"

#include "engine/device/Engine.h"

namespace Engine
{
void CZState::Apply()
{
    // The reads come before SetDepth so that the record holds the depth values from before this
    // state, not this state's own values.
    m_savedTest = m_engine->GetDepthTest();
    m_savedWrite = m_engine->GetDepthWrite();
    m_savedFunction = m_engine->GetDepthFunction();
    m_engine->SetDepth(m_test, m_write, m_function);
    m_applied = true;
}

void CZState::Restore()
{
    m_engine->SetDepth(m_savedTest, m_savedWrite, m_savedFunction);
    m_applied = false;
}

void CBlendState::Apply()
{
    m_savedSource = m_engine->GetBlendSource();
    m_savedDestination = m_engine->GetBlendDestination();
    m_engine->SetBlend(m_source, m_destination);
    m_applied = true;
}

void CBlendState::Restore()
{
    m_engine->SetBlend(m_savedSource, m_savedDestination);
    m_applied = false;
}

void CFogState::Apply()
{
    m_saved = m_engine->GetFogEnabled();
    m_engine->SetFogEnabled(m_fog);
    m_applied = true;
}

void CFogState::Restore()
{
    m_engine->SetFogEnabled(m_saved);
    m_applied = false;
}

void CLightState::Apply()
{
    m_saved = m_engine->GetLighting();
    m_engine->SetLighting(m_lighting);
    m_applied = true;
}

void CLightState::Restore()
{
    m_engine->SetLighting(m_saved);
    m_applied = false;
}

void CLightFogState::Apply()
{
    // Both values are saved before either is set, so Restore returns lighting and fog together.
    m_savedLighting = m_engine->GetLighting();
    m_savedFog = m_engine->GetFogEnabled();
    m_engine->SetLighting(m_lighting);
    m_engine->SetFogEnabled(m_fog);
    m_applied = true;
}

void CLightFogState::Restore()
{
    m_engine->SetLighting(m_savedLighting);
    m_engine->SetFogEnabled(m_savedFog);
    m_applied = false;
}

void CTextureStageOp::Apply()
{
    // The record covers one unit only: only unit m_unit is read and written.
    m_saved = m_engine->GetTextureStage(m_unit);
    m_engine->SetTextureStage(m_unit, m_op);
    m_applied = true;
}

void CTextureStageOp::Restore()
{
    m_engine->SetTextureStage(m_unit, m_saved);
    m_applied = false;
}

void CTextureGen::Apply()
{
    m_saved = m_engine->GetTexGen(m_unit);
    m_engine->SetTexGen(m_unit, m_generator);
    m_applied = true;
}

void CTextureGen::Restore()
{
    m_engine->SetTexGen(m_unit, m_saved);
    m_applied = false;
}

CStateGroup::CStateGroup(CEngine* engine, uint32_t capacity) : CState(engine)
{
    m_states.reserve(capacity);
}

CStateGroup::CStateGroup(const CStateGroup& other) : CState(other.m_engine)
{
    m_states.reserve(other.m_states.size());
    // Each child is cloned instead of having its pointer copied, so the two groups never delete
    // the same state.
    for (const CState* state : other.m_states)
        m_states.push_back(state->Clone(m_engine));
}

CStateGroup& CStateGroup::operator=(const CStateGroup& other)
{
    // Without this check, Clear would delete the source's own states before they could be cloned.
    if (this == &other) return *this;
    Clear();
    m_engine = other.m_engine;
    for (const CState* state : other.m_states)
        m_states.push_back(state->Clone(m_engine));
    return *this;
}

CStateGroup::~CStateGroup()
{
    Clear();
}

void CStateGroup::Clear()
{
    for (CState* state : m_states)
        delete state;
    m_states.clear();
}

void CStateGroup::AddState(CState* state)
{
    if (state) m_states.push_back(state);
}

void CStateGroup::Apply()
{
    m_applied = true;
    for (CState* state : m_states)
        state->Apply();
}

void CStateGroup::Restore()
{
    m_applied = false;
    // Reverse order makes the first state's record win when two states touch the same value.
    // Example: lighting is on, and the group holds a lighting-off state followed by a
    // lighting-and-fog state that sets lighting on. Restore first sets lighting off again, then
    // on.
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it)
        (*it)->Restore();
}

CState* CStateGroup::Clone(CEngine* engine) const
{
    // The children are cloned against the given engine, so the copy can target another device.
    CStateGroup* group = new CStateGroup(engine, uint32_t(m_states.size()));
    for (const CState* state : m_states)
        group->m_states.push_back(state->Clone(engine));
    return group;
}
} // namespace Engine
