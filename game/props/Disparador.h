#pragma once
// CDisparador (type 14): a dart or flame shooter fixed in the scenery. It
// charges for SHOOT_TIME (a warning glow shows 0.95 s before the shot) and
// fires along its local Y axis; a CONTINUO shooter charges again at once, an
// ONPRESS one fires once per "INT_ON". "INT_OFF" stops a CONTINUO shooter.
//
// Contract:
// - States: 0 off, 1 charging, 2 fired (one step), 3 initial wait.
// - Its direction is its local Y axis laid into the play plane; a rotation
//   that leaves nothing of it there shoots straight up.

#include "game/entities/Entity.h"
#include "game/props/PropSound.h"

class CComponentShooter;

class CDisparador : public CEntity
{
  public:
    enum EState : int32_t
    {
        STATE_OFF = 0,
        STATE_CHARGING = 1,
        STATE_FIRED = 2,
        STATE_INITIAL_WAIT = 3
    };
    enum EKind : int32_t
    {
        KIND_CONTINUO = 0,
        KIND_ONPRESS = 1
    };
    static constexpr float kWarningLead = 0.95f;
    static constexpr float kMuzzleDistance = 0.8f;
    static constexpr float kSoundRange = 30.0f;

    CDisparador();
    ~CDisparador() override;

    bool Init(CWorld* world) override;
    void Release() override;
    void Create() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Update(float dt) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void Reset() override;
    void DebugPrint(std::string& text) override;

    int32_t GetShooterState() const { return m_shooterState; }
    int32_t GetKind() const { return m_kind; }
    bool HasWarned() const { return m_warned; }
    SVector3 GetShootDirection() const { return m_shootDirection; }
    SVector3 GetShootFrom() const { return m_position + m_shootDirection * kMuzzleDistance; }

  private:
    void SetShooterState(int32_t state);
    void StartState();
    void Fire();
    void UpdateAim();
    CComponentShooter* Shooter() const;

    int32_t m_shooterState = STATE_OFF;
    int32_t m_kind = KIND_CONTINUO;
    float m_initWait = 0;
    bool m_startOn = true;
    float m_shootTime = 2.0f;
    float m_shootLife = 8.0f;
    float m_clock = 0;
    bool m_warned = false;
    SVector3 m_shootDirection = {0, 1, 0};
    CGameParticleInstance* m_warning = nullptr;
    CPropSound m_sound;
};
