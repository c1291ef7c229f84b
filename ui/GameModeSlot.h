#pragma once
// The process-wide game-mode slot: the current mode (owned), the pending mode
// id (0 = none) and the default mode id, plus the restart-into-menu flag.
//
// SetNextGameMode only records the id; the next CMainApp::Tick performs the
// switch. The slot outlives restarts of the shell: the pending id is not
// cleared by a shutdown (the next Init sets it), and the restart-into-menu
// flag, once set by the options screens, sends every later restart straight
// to the main menu. Main thread only.

#include "ui/GameMode.h"

#include <cstdint>
#include <memory>

void SetNextGameMode(int32_t id);
// The current mode, or null.
IGameMode* GetGameMode();
int32_t GetPendingGameMode();
int32_t GetDefaultGameMode();
void SetDefaultGameMode(int32_t id);
void SetRestartIntoMenu(bool value);
bool GetRestartIntoMenu();

// For the shell only: replaces the current mode (deleting the old one first,
// whose destructor releases it) and deletes it with a null argument.
void SetCurrentGameMode(std::unique_ptr<IGameMode> mode);
// For tests: back to the state at program start (no mode, nothing pending,
// flag cleared).
void ResetGameModeSlot();
