#pragma once
// Render states that remember what they replaced. Apply reads the device's
// current value into the state's record and sets the state's own value;
// Restore puts the recorded value back. Callers always pair the two: a state
// applied twice without a restore records its own value the second time.

#include "engine/device/EngineManaged.h"
#include "engine/device/RenderTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine
{
class CState : public IEngineManaged
{
  public:
    explicit CState(CEngine* engine) : IEngineManaged(engine) {}
    ~CState() override = default;

    virtual void Apply() = 0;
    virtual void Restore() = 0;
    // A copy bound to the given engine (unapplied).
    virtual CState* Clone(CEngine* engine) const = 0;

    bool IsApplied() const { return m_applied; }

  protected:
    bool m_applied = false;
};

class CZState : public CState
{
  public:
    CZState(CEngine* engine, bool test, bool write, uint32_t function)
        : CState(engine), m_test(test), m_write(write), m_function(function)
    {
    }
    void Apply() override;
    void Restore() override;
    CState* Clone(CEngine* engine) const override { return new CZState(engine, m_test, m_write, m_function); }

  private:
    bool m_test, m_write;
    uint32_t m_function;
    bool m_savedTest = true, m_savedWrite = true;
    uint32_t m_savedFunction = DEPTH_LEQUAL;
};

class CBlendState : public CState
{
  public:
    CBlendState(CEngine* engine, uint32_t source, uint32_t destination)
        : CState(engine), m_source(source), m_destination(destination)
    {
    }
    void Apply() override;
    void Restore() override;
    CState* Clone(CEngine* engine) const override { return new CBlendState(engine, m_source, m_destination); }

  private:
    uint32_t m_source, m_destination;
    uint32_t m_savedSource = BLEND_ONE, m_savedDestination = BLEND_ZERO;
};

class CFogState : public CState
{
  public:
    CFogState(CEngine* engine, bool fog) : CState(engine), m_fog(fog) {}
    void Apply() override;
    void Restore() override;
    CState* Clone(CEngine* engine) const override { return new CFogState(engine, m_fog); }

  private:
    bool m_fog;
    bool m_saved = true;
};

class CLightState : public CState
{
  public:
    CLightState(CEngine* engine, bool lighting) : CState(engine), m_lighting(lighting) {}
    void Apply() override;
    void Restore() override;
    CState* Clone(CEngine* engine) const override { return new CLightState(engine, m_lighting); }

  private:
    bool m_lighting;
    bool m_saved = true;
};

class CLightFogState : public CState
{
  public:
    CLightFogState(CEngine* engine, bool lighting, bool fog)
        : CState(engine), m_lighting(lighting), m_fog(fog)
    {
    }
    void Apply() override;
    void Restore() override;
    CState* Clone(CEngine* engine) const override { return new CLightFogState(engine, m_lighting, m_fog); }

  private:
    bool m_lighting, m_fog;
    bool m_savedLighting = true, m_savedFog = true;
};

class CTextureStageOp : public CState
{
  public:
    CTextureStageOp(CEngine* engine, uint32_t unit, const STextureStageOp& op)
        : CState(engine), m_unit(unit), m_op(op)
    {
    }
    void Apply() override;
    void Restore() override;
    CState* Clone(CEngine* engine) const override { return new CTextureStageOp(engine, m_unit, m_op); }

    uint32_t GetUnit() const { return m_unit; }
    const STextureStageOp& GetOp() const { return m_op; }

  private:
    uint32_t m_unit;
    STextureStageOp m_op;
    STextureStageOp m_saved;
};

class CTextureGen : public CState
{
  public:
    CTextureGen(CEngine* engine, uint32_t unit, const STexGen& generator)
        : CState(engine), m_unit(unit), m_generator(generator)
    {
    }
    void Apply() override;
    void Restore() override;
    CState* Clone(CEngine* engine) const override { return new CTextureGen(engine, m_unit, m_generator); }

    uint32_t GetUnit() const { return m_unit; }
    const STexGen& GetGenerator() const { return m_generator; }

  private:
    uint32_t m_unit;
    STexGen m_generator;
    STexGen m_saved; // source set 0, kind 8, zero parameters until applied
};

// Applies its states first to last and restores them last to first. Owns
// them: they are deleted with the group.
class CStateGroup : public CState
{
  public:
    CStateGroup(CEngine* engine, uint32_t capacity = 0);
    CStateGroup(const CStateGroup& other);
    CStateGroup& operator=(const CStateGroup& other);
    ~CStateGroup() override;

    // Takes ownership; null is ignored.
    void AddState(CState* state);
    void Apply() override;
    void Restore() override;
    CState* Clone(CEngine* engine) const override;

    size_t GetCount() const { return m_states.size(); }
    const CState* GetState(size_t index) const { return m_states[index]; }

  private:
    void Clear();

    std::vector<CState*> m_states;
};
} // namespace Engine
