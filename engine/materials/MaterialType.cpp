/*
 * Keeps a material type's texture stages and generators in two state groups and applies them on
 * the device. Apply saves the device's current stage and generator counts, raises them to the
 * type's own plus the caller's extras, applies both groups and binds the program. Restore undoes
 * these steps in reverse. The saved counts are single values, so each Apply must be followed by
 * its Restore before the next Apply.
 */
#include "engine/materials/MaterialType.h"

#include "engine/device/Engine.h"
#include "engine/shaders/ShaderProgram.h"

namespace Engine
{
CMaterialType::CMaterialType(CEngine* engine)
    : IEngineManaged(engine), m_stages(engine, 4),
      m_generators(engine, 4), m_spare{CStateGroup(engine), CStateGroup(engine)}
{
}

CMaterialType::CMaterialType(const CMaterialType& other)
    : IEngineManaged(other.m_engine), m_stages(other.m_stages),
      m_generators(other.m_generators), m_spare{other.m_spare[0], other.m_spare[1]},
      m_program(other.m_program)
{
}

CMaterialType::~CMaterialType()
{
    ReleaseProgram();
}

void CMaterialType::AddTextureStage(const STextureStageOp& op)
{
    // The stage's index is the current count, so the n-th stage added gets index n.
    m_stages.AddState(new CTextureStageOp(m_engine, uint32_t(m_stages.GetCount()), op));
}

void CMaterialType::AddTexGen(const STexGen& generator)
{
    m_generators.AddState(new CTextureGen(m_engine, uint32_t(m_generators.GetCount()), generator));
}

bool CMaterialType::SetProgram(const char* vertexShader, const char* pixelShader)
{
    ReleaseProgram();
    // Adopt takes the reference that was returned. A failed build gives a null program, and
    // SetProgram then returns false.
    m_program = TRefPtr<CShaderProgram>::Adopt(m_engine->CreateShaderProgram(vertexShader, pixelShader));
    return static_cast<bool>(m_program);
}

void CMaterialType::ReleaseProgram()
{
    m_program.Reset();
}

const STextureStageOp& CMaterialType::GetStageOp(uint32_t index) const
{
    return static_cast<const CTextureStageOp*>(m_stages.GetState(index))->GetOp();
}

const STexGen& CMaterialType::GetTexGen(uint32_t index) const
{
    return static_cast<const CTextureGen*>(m_generators.GetState(index))->GetGenerator();
}

void CMaterialType::Apply(uint32_t extraStages, uint32_t extraGenerators)
{
    m_savedTexGenCount = m_engine->GetTexGenCount();
    m_engine->SetTexGenCount(extraGenerators + GetTexGenCount());
    m_generators.Apply();
    m_savedStageCount = m_engine->GetStageCount();
    m_engine->SetStageCount(extraStages + GetStageOpCount());
    m_stages.Apply();
    if (m_program) m_engine->SetShaderProgram(m_program.Get());
    m_applied = true;
}

void CMaterialType::Restore()
{
    // The program is unbound first, then stages and generators are restored in the reverse order
    // of Apply.
    if (m_program) m_engine->SetShaderProgram(nullptr);
    m_stages.Restore();
    m_engine->SetStageCount(m_savedStageCount);
    m_generators.Restore();
    m_engine->SetTexGenCount(m_savedTexGenCount);
    m_applied = false;
}
} // namespace Engine
