/*
 * Turns a game-mode id into a new mode object. CreateGameMode uses a replaceable factory function
 * when one is set, otherwise the built-in switch, which returns null for ids it doesn't know.
 */
#include "app/GameModeFactory.h"

#include "ui/LogoGameMode.h"
#include "ui/MainGameMode.h"
#include "ui/MenuGameMode.h"
#include "ui/SplashGameMode.h"
#include "ui/TestGameMode.h"

#include <utility>

namespace
{
std::unique_ptr<IGameMode> CreateBuiltInGameMode(int32_t id)
{
    switch (id)
    {
    case GAMEMODE_LOGO: return std::make_unique<CLogoGameMode>();
    case GAMEMODE_SPLASH: return std::make_unique<CSplashGameMode>();
    case GAMEMODE_MENU: return std::make_unique<CMenuGameMode>();
    case GAMEMODE_GAME: return std::make_unique<CMainGameMode>();
    case GAMEMODE_TEST: return std::make_unique<CTestGameMode>();
    default:
        return nullptr;
    }
}

GameModeFactoryFn& Factory()
{
    // A function-local static is built on first use, so it exists before any caller reaches it.
    static GameModeFactoryFn factory;
    return factory;
}
} // namespace

std::unique_ptr<IGameMode> CreateGameMode(int32_t id)
{
    // An empty std::function tests false, so clearing the factory returns control to the built-in
    // switch.
    return Factory() ? Factory()(id) : CreateBuiltInGameMode(id);
}

void SetGameModeFactory(GameModeFactoryFn factory)
{
    Factory() = std::move(factory);
}
