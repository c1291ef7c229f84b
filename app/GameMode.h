#pragma once
// The game modes live with the GUI they draw through.
#include "ui/GameMode.h"
