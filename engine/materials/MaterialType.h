#pragma once
// Engine::CMaterialType: a small program for the device's texture-combiner
// stages and texture-coordinate generators, optionally with a GLSL program.
// The n-th stage op targets texture unit n, the n-th generator unit n.
// Copies clone the state groups and share the program (one more reference).

#include "core/refcount/RefPtr.h"
#include "engine/device/EngineManaged.h"
#include "engine/device/RenderTypes.h"
#include "engine/materials/State.h"

#include <cstdint>

namespace Engine
{
class CShaderProgram;

class CMaterialType : public IEngineManaged
{
  public:
    explicit CMaterialType(CEngine* engine);
    CMaterialType(const CMaterialType& other);
    CMaterialType& operator=(const CMaterialType&) = delete;
    ~CMaterialType() override;

    void AddTextureStage(const STextureStageOp& op);
    void AddTexGen(const STexGen& generator);
    // Builds the type's program; false (and no program) when it cannot link.
    bool SetProgram(const char* vertexShader, const char* pixelShader);
    void ReleaseProgram();

    // extraStages / extraGenerators: optional stages and generators the
    // caller adds after the type's own (tint, lightmap).
    void Apply(uint32_t extraStages, uint32_t extraGenerators);
    void Restore();

    bool IsApplied() const { return m_applied; }
    uint32_t GetStageOpCount() const { return uint32_t(m_stages.GetCount()); }
    uint32_t GetTexGenCount() const { return uint32_t(m_generators.GetCount()); }
    const STextureStageOp& GetStageOp(uint32_t index) const;
    const STexGen& GetTexGen(uint32_t index) const;
    CShaderProgram* GetProgram() const { return m_program.Get(); }

  private:
    bool m_applied = false;
    CStateGroup m_stages;
    CStateGroup m_generators;
    CStateGroup m_spare[2];
    uint32_t m_savedStageCount = 1;
    uint32_t m_savedTexGenCount = 1;
    TRefPtr<CShaderProgram> m_program;
};
} // namespace Engine
