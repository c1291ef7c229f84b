/*
 * Fills a run report from what is live now. It records the names of the visible direct children of
 * the GUI's main control. Only when the current mode is the in-game mode does it add that mode's
 * state, level, times, steps, a world hash and the player's figures.
 */
#include "app/GameReport.h"

#include "app/GameModeSlot.h"
#include "game/entities/Entity.h"
#include "game/world/World.h"
#include "game/world/WorldChecksum.h"
#include "ui/GUIManager.h"
#include "ui/MainGameMode.h"

#include <cstdio>


void CollectGameReport(SRunReport* report)
{
    report->visibleControls.clear();
    if (CGUIManager* gui = CGUIManager::Get(); gui && gui->GetMainControl())
        for (const CControl* control : gui->GetMainControl()->GetChildren())
            if (control->IsVisible()) report->visibleControls.push_back(control->GetName());

    SGameReport& game = report->game;
    // The game section is reset on every call, so a report taken outside the in-game mode keeps no
    // stale values.
    game = SGameReport{};
    const auto* mode = dynamic_cast<const CMainGameMode*>(GetGameMode());
    if (!mode) return;
    game.present = true;
    game.state = mode->GetState();
    game.stateName = CMainGameMode::GetStateName(game.state);
    game.level = mode->GetCurrentLevel();
    game.levelTitle = mode->GetLevelTitleKey(game.level);
    game.totalPlayTime = mode->GetTotalPlayTime();
    game.levelPlayTime = mode->GetLevelPlayTime();
    game.lastFrameSteps = mode->GetLastFrameSteps();
    game.levelSteps = mode->GetLevelSteps();
    if (const CWorld* world = mode->GetWorld())
    {
        game.hasWorld = true;
        char hex[24];
        // The 64-bit hash is written as 16 zero-padded hex digits, for example 0x1234 becomes
        // "0000000000001234", which fits the 24-byte buffer.
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(HashWorldState(*world)));
        game.worldChecksum = hex;
    }
    if (const CEntity* player = mode->GetPlayerCharacter())
    {
        game.hasPlayer = true;
        // Health comes from the mode while it has a player, otherwise from the entity itself.
        game.health = mode->HasPlayer() ? mode->GetHealth() : player->GetHealth();
        game.treasures = mode->GetLevelTreasureCount();
        game.position[0] = player->GetPosition().x;
        game.position[1] = player->GetPosition().y;
        game.position[2] = player->GetPosition().z;
    }
}
