#pragma once
// CSwitchFuego (type 8): a fire switch (a statue's brazier) that a
// will-o'-the-wisp lights. Lit, it burns at its flame point and sends its
// event.
//
// Contract:
// - Lighting sends the event once, when the switch goes from unlit to lit:
//   a wisp resting in the flame does not repeat it.
// - Without targets SWITCH_ON_EVENT (when set) is broadcast; with targets
//   SWITCH_ON_EVENT, or "INT_ON" when it is empty, goes to each.

#include "game/entities/Entity.h"

#include <string>
#include <vector>

class CSwitchFuego : public CEntity
{
  public:
    CSwitchFuego();

    bool Init(CWorld* world) override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Reset() override;
    void DebugPrint(std::string& text) override;

    void SetLit(bool lit);
    bool IsLit() const { return m_lit; }
    SVector3 GetFlamePoint() const;

  private:
    bool m_lit = false;
    std::string m_switchOnEvent;
    std::string m_params;
    std::vector<std::string> m_targets;
    SVector3 m_flameOffset = {5.2f, 4.5f, -3.9f};
};
