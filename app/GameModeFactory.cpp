#include "app/GameModeFactory.h"

#include "app/ClearScreenGameMode.h"
#include "ui/LogoGameMode.h"
#include "ui/MenuGameMode.h"
#include "ui/SplashGameMode.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace
{
// The game and the test screen are served by the clearing mode
// until they exist; each keeps its own type id so that the mode switching
// around it behaves as it will with the real ones.
std::unique_ptr<IGameMode> CreateBuiltInGameMode(int32_t id)
{
    switch (id)
    {
    case GAMEMODE_LOGO: return std::make_unique<CLogoGameMode>();
    case GAMEMODE_SPLASH: return std::make_unique<CSplashGameMode>();
    case GAMEMODE_MENU: return std::make_unique<CMenuGameMode>();
    case GAMEMODE_GAME:
    case GAMEMODE_TEST:
        if (const char* log = std::getenv("HALCYRA_LOG"); log && *log)
            std::fprintf(stderr, "halcyra: game mode %s is not built yet; a plain screen stands in\n",
                         GetGameModeName(id));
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
