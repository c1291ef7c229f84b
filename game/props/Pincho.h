#pragma once
// CPincho (type 11): retracting spikes. After INIT_WAIT they stay in for
// OFF_TIME, come out for ON_TIME, go back in, and so on. They hurt the
// player character through their hit box, which is the long blade while
// they are out and a small stub while they are in.

#include "game/entities/Entity.h"
#include "game/props/PropSound.h"

class CPincho : public CEntity
{
  public:
    enum EPhase : int32_t
    {
        PHASE_INITIAL_WAIT = 0,
        PHASE_IN = 1,
        PHASE_OUT = 2
    };
    static constexpr SVector3 kOutHalf = {0.75f, 0.75f, 5.5f};
    static constexpr SVector3 kInHalf = {0.5f, 0.5f, 0.8f};
    static constexpr SVector3 kGrowth = {0.6f, 0.7f, 0.6f};
    static constexpr float kSoundRange = 40.0f;

    CPincho();
    ~CPincho() override;

    bool Init(CWorld* world) override;
    void Release() override;
    void Create() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Update(float dt) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    bool HitTest(SVector3 point, float tolerance) const override;
    void Reset() override;
    void DebugPrint(std::string& text) override;

    bool IsOut() const { return m_phase == PHASE_OUT; }
    int32_t GetPhase() const { return m_phase; }
    // Whether the segment passes through the blade (only while it is out).
    bool CrossesBlade(SVector3 from, SVector3 to) const;

  private:
    void SetPhase(int32_t phase);
    void GetBox(SVector3& centre, SVector3& half) const;

    float m_onTime = 1.0f;
    float m_offTime = 3.0f;
    float m_initWait = 0;
    int32_t m_phase = PHASE_INITIAL_WAIT;
    float m_clock = 0;
    CPropSound m_swish, m_swoosh;
};
