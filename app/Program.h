#pragma once
// The program run: core start-up, the restart loop (one pass: settings, text,
// window, application, frame loop, teardown), core shutdown.
//
// Start-up order: platform hook, socket layer, logger, memory manager, file
// system (with the data root), profiler, platform-store interface; shutdown
// runs the other way. Each pass builds everything from fresh settings, so a
// restart (after the display options changed) reopens the window with them.
//
// When core start-up, the window or an application step fails, the run ends
// with status 1 and one message on stderr naming the step (for missing data:
// where it looked and how to point the game elsewhere). Nothing else is
// printed. Automation options (Options.h) add the frame limit, the fixed time
// step, scripted and recorded input, screenshots and the report. The display
// options (--windowed, --size) shape the run's window only: what the settings
// writer stores is what the stored settings choose, plus the player's changes.

#include "app/platform/Options.h"

#include <cstdint>
#include <string>

class CTextManager;

struct SRunReport
{
    uint64_t frames = 0;    // frames run, over every pass
    std::string exitReason; // quit, restart-limit, frames, window-closed, alt-f4, error
    int32_t gameMode = 0;   // type of the game mode current at the end (0: none)
    int passes = 0;         // passes of the restart loop that opened a window
    std::string failedStep; // what failed, when exitReason is "error"
};

// Runs the game; returns the exit status (0, or 1 after a failure).
int RunProgram(const SAppOptions& options, SRunReport* report);

// The report as one JSON object.
std::string FormatRunReport(const SRunReport& report);
bool WriteRunReport(const std::string& path, const SRunReport& report);

// The text manager of the current language (null before the first pass and
// after the run).
CTextManager* GetTextManager();
