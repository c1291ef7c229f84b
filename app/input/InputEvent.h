#pragma once
// The input event types sit in core so that the GUI and the game can read them.
#include "core/input/InputEvent.h"
