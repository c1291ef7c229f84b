#pragma once
// The receiver interface sits in core so that the GUI and the game can register.
#include "core/input/InputReceiver.h"
