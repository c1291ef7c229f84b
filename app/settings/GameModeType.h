#pragma once
// The mode ids are shared by the settings reader and the modes themselves.
#include "core/gamemode/GameModeType.h"
