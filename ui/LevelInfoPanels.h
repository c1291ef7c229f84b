#pragma once
// The in-game panels as the level's entities see them (IGamePanels), drawn
// by the in-game display's "LevelInfo" panel: a banner fills it with the
// title of a level and how many of its treasures have been found.
// The panel belongs to the display; this only fills, fades and hides it, and
// does nothing when the panel is missing. Main thread only.

#include "game/world/GameHooks.h"

class CControl;
class CGUIManager;

class CLevelInfoPanels final : public IGamePanels
{
  public:
    static constexpr float kFadeIn = 0.4f;

    explicit CLevelInfoPanels(CGUIManager* gui) : m_gui(gui) {}

    void ShowLevelInfo(int32_t level, int32_t found, int32_t total) override;
    void HideLevelInfo() override;
    bool IsLevelInfoShowing() const override;

  private:
    CControl* Panel() const;

    CGUIManager* m_gui;
};
