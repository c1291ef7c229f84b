#pragma once
// The optional command line of the game. Without options the game behaves
// exactly as it does when started from a desktop icon; every option only
// serves automation, testing or a player's one-off run.

#include <cstdint>
#include <string>

struct SAppOptions
{
    std::string dataRoot;         // --data DIR
    std::string userDir;          // --user-dir DIR
    int64_t frames = -1;          // --frames N: quit after N frames (-1: no limit)
    double fixedDt = 0.0;         // --fixed-dt S: every frame lasts S seconds (0: the clock)
    std::string inputPath;        // --input FILE
    std::string recordPath;       // --record FILE
    std::string screenshotPath;   // --screenshot FILE.png
    uint32_t screenshotEvery = 0; // --screenshot-every K DIR
    std::string screenshotDir;
    std::string reportPath; // --report FILE.json
    bool windowed = false;  // --windowed (this run only: never saved)
    uint32_t width = 0;     // --size WxH (this run only: never saved)
    uint32_t height = 0;
    int64_t maxRestarts = -1; // --max-restarts N (-1: no limit)
    std::string startLevel;   // --level PATH: START_LEVEL for this run (never saved)
};

enum EOptionsResult
{
    OPTIONS_RUN,  // go on with the options parsed
    OPTIONS_EXIT, // --help or --version was answered: exit 0
    OPTIONS_ERROR // message says what is wrong: exit 2
};

EOptionsResult ParseOptions(int argc, const char* const* argv, SAppOptions& options, std::string* message);
const char* GetUsageText();
