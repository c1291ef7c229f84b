#pragma once
// The type ids of the game modes and their names. Config.cfg names the first
// mode (DEFAULT_GAME_MODE) and the modes report their own id, so the table
// sits below both: the settings reader must not need the window or the GUI.

#include <cstdint>
#include <string_view>

// Type ids of the modes: what SetNextGameMode takes and GetType returns.
enum EGameModeType : int32_t
{
    GAMEMODE_NONE = 0,
    GAMEMODE_LOGO = 1,
    GAMEMODE_MENU = 2,
    GAMEMODE_GAME = 3,
    GAMEMODE_TEST = 4,
    GAMEMODE_SPLASH = 5
};

// The id of a DEFAULT_GAME_MODE name: exact, case-sensitive match of "LOGO",
// "MENU", "GAME", "TEST", "SPLASH"; "NONE" and every other name give the menu.
int32_t GetGameModeId(std::string_view name);
// The name of a type id ("NONE" for ids outside 0..5).
const char* GetGameModeName(int32_t id);
