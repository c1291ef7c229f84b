#pragma once
// CTrigger (type 23): an invisible box that sends its event when the player
// character walks into it, at once or after a wait, a set number of times.
//
// Contract:
// - Only the player character sets it off, through OnTouchedByPlayer while
//   its focus point is inside the box; a trigger without a box is never
//   touched.
// - COUNT -1 fires on every touch; a positive COUNT counts down and the
//   trigger disables itself when it reaches 0.
// - While a wait is pending a further touch queues nothing.
// - A trigger whose last firing started a scripted scene ignores firings
//   while that scene runs, so standing in it does not restart the scene
//   every step.

#include "game/entities/Entity.h"

#include <string>
#include <vector>

class CTrigger : public CEntity
{
  public:
    static constexpr float kHitMargin = 0.00001f;

    CTrigger();

    bool Init(CWorld* world) override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Update(float dt) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void OnTouchedByPlayer(CEntity* character) override;
    bool HitTest(SVector3 point, float tolerance) const override;
    void Reset() override;
    void DebugPrint(std::string& text) override;

    void Fire();
    void Restore();

    const std::string& GetEvent() const { return m_event; }
    int32_t GetCount() const { return m_count; }
    bool IsWaiting() const { return m_waiting; }
    bool HasBox() const { return m_hasBox; }

  private:
    std::string m_event;
    int32_t m_count = -1;
    bool m_hasBox = false;
    SVector3 m_boxMin, m_boxMax;
    std::vector<std::string> m_targets;
    std::string m_params;
    bool m_waiting = false;
    float m_waitClock = 0;
    bool m_hasWait = false;
    float m_wait = 0;
    bool m_restoreOnDeath = false;
    bool m_startedScene = false;
};
