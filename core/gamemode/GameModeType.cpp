#include "core/gamemode/GameModeType.h"

namespace
{
const char* const kModeNames[] = {"NONE", "LOGO", "MENU", "GAME", "TEST", "SPLASH"};
constexpr int32_t kModeCount = static_cast<int32_t>(sizeof kModeNames / sizeof kModeNames[0]);
} // namespace

int32_t GetGameModeId(std::string_view name)
{
    // "NONE" would leave the program without a screen; the menu is the safe start.
    for (int32_t id = GAMEMODE_LOGO; id < kModeCount; ++id)
        if (name == kModeNames[id]) return id;
    return GAMEMODE_MENU;
}

const char* GetGameModeName(int32_t id)
{
    return id >= 0 && id < kModeCount ? kModeNames[id] : kModeNames[GAMEMODE_NONE];
}
