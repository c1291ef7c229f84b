// halcyra-tool settings: shows the settings the game would start a pass with.

#include "app/settings/KeyBindings.h"
#include "app/settings/SystemSettings.h"
#include "tools/assetlib/Json.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Runs the 'settings dump' subcommand. RunSettings checks for help and the dump word, and Dump
// reads the --data and --user-dir options and starts the tool file system with them. LoadSettings
// then fills an SSystemSettings record, FormatSettingsJson prints it, and the file system is
// stopped again. The JSON holds the record's scalar fields followed by one entry per key-binding
// action.
const char kUsage[] = "usage: halcyra-tool settings dump [--data ROOT] [--user-dir DIR]\n"
                      "\n"
                      "Reads Config.cfg and System.cfg the way the game does at the start of each\n"
                      "pass (data folders first, then the per-user folder, then the pack archives)\n"
                      "and prints the resulting settings record and key-binding table as JSON.\n"
                      "LANGUAGE 9 (the system language) is shown as read; the game resolves it\n"
                      "when it starts. No window is opened.\n";

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

std::string FormatSettingsJson(const SSystemSettings& s)
{
    std::string out = "{\n";
    // Every field line ends in a comma, which is valid JSON only because the bindings array is
    // always appended after the last field.
    auto field = [&out](const char* name, const std::string& value)
    { out += "  \"" + std::string(name) + "\": " + value + ",\n"; };
    field("width", std::to_string(s.width));
    field("height", std::to_string(s.height));
    field("fsaa", std::to_string(s.fsaa));
    field("fullscreen", Bool(s.fullscreen));
    field("vsync", Bool(s.vsync));
    field("anamorphic", Bool(s.anamorphic));
    field("compressLightmaps", Bool(s.compressLightmaps));
    field("quality", std::to_string(s.quality));
    field("language", std::to_string(s.language));
    field("music", JsonFloat(s.audio.musicVolume));
    field("sound", JsonFloat(s.audio.soundVolume));
    field("region", std::to_string(s.region));
    field("defaultGameMode", std::to_string(s.defaultGameMode));
    field("notifyConnectionEvents", Bool(s.notifyConnectionEvents));
    field("startLevel", JsonQuote(s.startLevel));
    out += "  \"bindings\": [\n";
    // There is one object per action from 0 to ACTION_COUNT - 1, and the comma goes after every
    // entry but the last, so three actions give two commas and none after the third.
    for (int action = 0; action < ACTION_COUNT; ++action)
    {
        out += "    {\"action\": " + JsonQuote(GetActionName(action)) +
               ", \"code\": " + std::to_string(GetBindingCode(action)) +
               ", \"kind\": " + std::to_string(GetBindingKind(action)) + "}";
        out += action + 1 < ACTION_COUNT ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
}

int Dump(int argc, char** argv)
{
    std::string dataRoot, userDir;
    // argv here starts after 'settings dump'. Each option takes the next argument as its value,
    // and a repeated option keeps the last one. An option with nothing after it, or any other
    // word, ends the command with the usage text.
    for (int i = 0; i < argc; ++i)
    {
        bool data = std::strcmp(argv[i], "--data") == 0;
        if ((data || std::strcmp(argv[i], "--user-dir") == 0) && i + 1 < argc)
        {
            (data ? dataRoot : userDir) = argv[++i];
            continue;
        }
        return ToolError(std::string("settings dump: unexpected argument '") + argv[i] + "'\n" + kUsage);
    }
    if (!StartToolFileSystem(dataRoot, userDir)) return 1;
    SSystemSettings settings;
    // LoadSettings runs between StartToolFileSystem and StopToolFileSystem, so it reads through
    // the file system set up from --data and --user-dir.
    LoadSettings(settings);
    std::fputs(FormatSettingsJson(settings).c_str(), stdout);
    StopToolFileSystem();
    return 0;
}

int RunSettings(int argc, char** argv)
{
    // Only argv[1] is tested for a help flag, which prints the usage to standard output and
    // succeeds. A missing or different subcommand prints the usage to standard error and returns
    // 1.
    if (argc >= 2 && IsHelpFlag(argv[1]))
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2 || std::strcmp(argv[1], "dump") != 0)
    {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // Drops the command and 'dump' words so that Dump sees only its options.
    return Dump(argc - 2, argv + 2);
}
} // namespace

HALCYRA_TOOL_COMMAND("settings", "show the settings the game reads from Config.cfg and System.cfg",
                     RunSettings);
