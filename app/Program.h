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
#include <vector>

class CTextManager;

// What a run that ends in the in-game mode reports of the level being played.
struct SGameReport
{
    bool present = false; // the in-game mode was current at the end
    int32_t state = 0;
    std::string stateName;
    int32_t level = 0;
    std::string levelTitle; // the title key
    uint32_t totalPlayTime = 0, levelPlayTime = 0;
    int lastFrameSteps = 0; // fixed steps run by the last frame
    int64_t levelSteps = 0; // fixed steps since the level started
    bool hasWorld = false;
    std::string worldChecksum; // 16 hex digits
    bool hasPlayer = false;
    int32_t health = 0;
    int32_t treasures = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
};

struct SRunReport
{
    uint64_t frames = 0;    // frames run, over every pass
    std::string exitReason; // quit, restart-limit, frames, window-closed, alt-f4, error
    int32_t gameMode = 0;   // type of the game mode current at the end (0: none)
    int passes = 0;         // passes of the restart loop that opened a window
    std::string failedStep; // what failed, when exitReason is "error"
    std::vector<std::string> visibleControls; // top-level GUI controls shown at the end
    SGameReport game;
};

// Runs the game; returns the exit status (0, or 1 after a failure).
int RunProgram(const SAppOptions& options, SRunReport* report);

// The report as one JSON object.
std::string FormatRunReport(const SRunReport& report);
bool WriteRunReport(const std::string& path, const SRunReport& report);

// The text manager of the current language (null before the first pass and
// after the run).
CTextManager* GetTextManager();
