#include "ui/GameModeSlot.h"

#include <utility>

namespace
{
struct SGameModeSlot
{
    std::unique_ptr<IGameMode> current;
    int32_t pending = GAMEMODE_NONE;
    int32_t defaultMode = GAMEMODE_NONE;
    bool restartIntoMenu = false;
};

SGameModeSlot& Slot()
{
    static SGameModeSlot slot;
    return slot;
}
} // namespace

void SetNextGameMode(int32_t id)
{
    Slot().pending = id;
}

IGameMode* GetGameMode()
{
    return Slot().current.get();
}

int32_t GetPendingGameMode()
{
    return Slot().pending;
}

int32_t GetDefaultGameMode()
{
    return Slot().defaultMode;
}

void SetDefaultGameMode(int32_t id)
{
    Slot().defaultMode = id;
}

void SetRestartIntoMenu(bool value)
{
    Slot().restartIntoMenu = value;
}

bool GetRestartIntoMenu()
{
    return Slot().restartIntoMenu;
}

void SetCurrentGameMode(std::unique_ptr<IGameMode> mode)
{
    // The old mode goes before the new one becomes current, so at most two
    // modes exist only for the moment of a switch and GetGameMode never hands
    // out a mode being destroyed.
    Slot().current.reset();
    Slot().current = std::move(mode);
}

void ResetGameModeSlot()
{
    Slot().current.reset();
    Slot() = SGameModeSlot{};
}
