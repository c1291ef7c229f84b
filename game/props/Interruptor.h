#pragma once
// CInterruptor (type 10): a switch the player presses with the drag power.
// A toggle switch flips on every press; a RESTORE switch goes on and flips
// itself back off after RESTORE_TIME; a ONE_TIME switch goes on for good.
//
// Contract:
// - Without EVENT_TARGETS, SWITCH_ON_EVENT (when set) is broadcast on every
//   change; with targets each one gets "INT_ON" or "INT_OFF" (swapped by
//   INVERT_EVENT) with the switch's id as sender.

#include "game/entities/Entity.h"
#include "game/props/PropSound.h"
#include "game/world/GameHooks.h"

#include <string>
#include <vector>

class CInterruptor : public CEntity, public IPressable
{
  public:
    enum EKind : int32_t
    {
        KIND_TOGGLE = 0,
        KIND_RESTORE = 1,
        KIND_ONE_TIME = 2
    };
    static constexpr float kSoundRange = 40.0f;

    CInterruptor();
    ~CInterruptor() override;

    bool Init(CWorld* world) override;
    void Release() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Update(float dt) override;
    void Reset() override;
    bool CanPlayerInteract() const override { return true; }
    void DebugPrint(std::string& text) override;

    void Press() override;
    void SetSwitch(bool on);
    bool IsOn() const { return m_on; }
    int32_t GetKind() const { return m_kind; }

  private:
    bool m_on = false;
    int32_t m_kind = KIND_TOGGLE;
    std::vector<std::string> m_targets;
    std::string m_switchOnEvent;
    std::string m_params;
    float m_restoreClock = 0;
    float m_restoreTime = 2.0f;
    bool m_invertEvent = false;
    CPropSound m_sound;
};
