#include "app/GameModeFactory.h"

#include "app/ClearScreenGameMode.h"

#include <utility>

namespace
{
// Every screen is served by the clearing mode until the real logo, splash,
// menu, game and test modes exist; each keeps its own type id so that the
// mode switching around it behaves as it will with the real ones.
std::unique_ptr<IGameMode> CreateBuiltInGameMode(int32_t id)
{
    switch (id)
    {
    case GAMEMODE_LOGO:
    case GAMEMODE_MENU:
    case GAMEMODE_GAME:
    case GAMEMODE_TEST:
    case GAMEMODE_SPLASH:
        return std::make_unique<CClearScreenGameMode>(id);
    default:
        return nullptr;
    }
}

GameModeFactoryFn& Factory()
{
    static GameModeFactoryFn factory;
    return factory;
}
} // namespace

std::unique_ptr<IGameMode> CreateGameMode(int32_t id)
{
    return Factory() ? Factory()(id) : CreateBuiltInGameMode(id);
}

void SetGameModeFactory(GameModeFactoryFn factory)
{
    Factory() = std::move(factory);
}
