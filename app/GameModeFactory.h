#pragma once
// The game-mode factory: a new mode for a type id, or null for an id that
// names no mode (0 and anything outside 1..5).
//
// The factory in use can be replaced (tests plug in their own modes); a null
// function restores the program's own factory.

#include "app/GameMode.h"

#include <cstdint>
#include <functional>
#include <memory>

using GameModeFactoryFn = std::function<std::unique_ptr<IGameMode>(int32_t id)>;

std::unique_ptr<IGameMode> CreateGameMode(int32_t id);
void SetGameModeFactory(GameModeFactoryFn factory);
