#pragma once
// The player's settings and the developer options, read from "Config.cfg"
// and "System.cfg" into one SSystemSettings record per pass of the shell's
// restart loop, plus the process-wide key-binding table (KeyBindings.h).
//
// Both files are opened through the file system as relative paths, so the
// data folders come before the per-user folder: a "System.cfg" dropped into
// "DataPC/" hides the player's saved one. A missing, unreadable or damaged
// file reads as an empty one (every key takes its default); a key holding the
// wrong kind of value (a number where a name is expected, or the reverse)
// takes its default too. Nothing is reported.
//
// "System.cfg" is written only into the per-user folder, replacing the old
// file through a temporary file and a rename. Bindings equal to their
// defaults write no lines, so restoring a binding removes its lines.

#include <cstdint>
#include <string>

// Volumes handed to the audio manager.
struct SAudioSettings
{
    float masterVolume = 1.0f;
    float musicVolume = 0.8f;
    float soundVolume = 1.0f;
};

// LANGUAGE value meaning "the system's interface language".
constexpr uint32_t kLanguageSystem = 9;

struct SSystemSettings
{
    uint32_t width = 0; // 0 x 0: the largest video mode that fits the desktop
    uint32_t height = 0;
    uint32_t fsaa = 0;
    bool fullscreen = true;
    bool vsync = true;
    bool anamorphic = false;
    bool compressLightmaps = true;
    uint32_t quality = 2;
    SAudioSettings audio;
    int32_t region = 0;
    uint32_t language = kLanguageSystem;
    int32_t defaultGameMode = 1; // "LOGO"
    bool notifyConnectionEvents = true;
    std::string startLevel;
};

// Fills settings and the key-binding table from both files.
void LoadSettings(SSystemSettings& settings);

// The values a save writes, gathered from the running program.
struct SSettingsValues
{
    uint32_t width = 0; // of the video mode chosen at window creation
    uint32_t height = 0;
    bool fullscreen = true;
    bool vsync = true;
    uint32_t fsaa = 0;
    uint32_t quality = 2;
    float music = 0.8f;
    float sound = 1.0f;
    uint32_t language = 1; // the language in use, never 9
};

// The text of "System.cfg" for these values and the current binding table.
std::string FormatSettings(const SSettingsValues& values);
// Writes it as per-user folder + "System.cfg" (creating the folders). False,
// with nothing changed on disk, when there is no file system or per-user
// folder or the write fails.
bool WriteSettings(const SSettingsValues& values);

// What the window creation obtained, kept for the settings writer: the
// chosen video mode (its index and size) and the display flags in effect.
struct SWindowGlobals
{
    int32_t modeIndex = 0;
    uint32_t modeWidth = 0;
    uint32_t modeHeight = 0;
    bool fullscreen = true;
    bool vsync = true;
    uint32_t fsaa = 0;
};
SWindowGlobals& GetWindowGlobals();
