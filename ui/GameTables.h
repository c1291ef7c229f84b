#pragma once
// What the level's props read from the shell while a level plays: localised
// texts, the names of the keys bound to an action pair, and the treasures of
// the saved game being played.

#include "game/world/GameHooks.h"

class CSaveManager;

class CGameTables final : public IGameTables
{
  public:
    void SetSaveManager(CSaveManager* saves) { m_saves = saves; }

    std::u16string GetText(const std::string& key) const override;
    // "SPACE / W": the pair's bound keys, an unbound one left out.
    std::u16string GetActionKeyNames(int32_t primaryAction) const override;
    uint32_t GetSavedTreasureMask() const override;

  private:
    CSaveManager* m_saves = nullptr;
};
