/*
 * Reads Config.cfg and System.cfg through CDefBlock into SSystemSettings and the binding table,
 * and writes System.cfg back from SSettingsValues. LoadSettings reads Config.cfg first, so
 * ReadSystem's value of compressLightmaps is the one that stays. FormatSettings writes one "*KEY
 * value" line per setting, plus binding lines only where a binding differs from its default, and
 * WriteSettings hands that text to the file system's per-user write.
 */
#include "app/settings/SystemSettings.h"

#include "app/settings/GameModeType.h"
#include "app/settings/KeyBindings.h"
#include "core/defblock/DefBlock.h"
#include "core/filesystem/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Volumes outside 0..1 (or not numbers at all) would reach the mixer as
// gains it cannot use; a damaged file must not silence or blow up the sound.
float ReadVolume(const CDefBlock& block, const char* key, float defaultValue)
{
    float value = block.GetFloat(key, defaultValue);
    if (!std::isfinite(value)) return defaultValue;
    return std::clamp(value, 0.0f, 1.0f);
}

void ReadConfig(SSystemSettings& settings)
{
    CDefBlock config;
    // The load result is not used; an unloaded block answers each Get with the default given.
    config.LoadFile("Config.cfg", -1);
    settings.notifyConnectionEvents = config.GetBool("NOTIFY_CONNECTION_EVENTS", true);
    // The mode is stored by name and turned into an id by GetGameModeId.
    settings.defaultGameMode = GetGameModeId(config.GetString("DEFAULT_GAME_MODE", "LOGO"));
    settings.startLevel = config.GetString("START_LEVEL", "");
    settings.compressLightmaps = config.GetBool("COMPRESS_LIGHTMAPS", true);
}

void ReadSystem(SSystemSettings& settings)
{
    CDefBlock system;
    system.LoadFile("System.cfg", -1);

    // The reset comes first, so a key missing from the file takes its default rather than the
    // previous pass's binding, since the current entry serves as each key's default below.
    ResetBindings();
    std::string kindKey;
    for (int action = 0; action < ACTION_COUNT; ++action)
    {
        const char* name = GetActionName(action);
        kindKey = std::string(name) + "_INPUT";
        uint32_t code = system.GetUInt(name, GetBindingCode(action));
        uint32_t kind = system.GetUInt(kindKey, GetBindingKind(action));
        SetBinding(action, code, kind);
    }

    // 0 x 0 means the largest video mode that fits the desktop.
    settings.width = system.GetUInt("WIDTH", 0);
    settings.height = system.GetUInt("HEIGHT", 0);
    settings.fsaa = system.GetUInt("FSAA", 0);
    settings.fullscreen = system.GetBool("FULLSCREEN", true);
    settings.vsync = system.GetBool("VSYNC", true);
    // Compared as unsigned: a negative level keeps its bit pattern and so
    // becomes the highest quality.
    settings.quality = std::min(system.GetUInt("QUALITY", 2), 2u);
    settings.language = system.GetUInt("LANGUAGE", kLanguageSystem);
    // The master volume is not read from the file.
    settings.audio.masterVolume = 1.0f;
    // For example, MUSIC 1.5 reads as 1.0, and a non-finite value reads as 0.8.
    settings.audio.musicVolume = ReadVolume(system, "MUSIC", 0.8f);
    settings.audio.soundVolume = ReadVolume(system, "SOUND", 1.0f);
    // The engine always gets compressed lightmaps, whatever Config.cfg says.
    settings.anamorphic = false;
    settings.compressLightmaps = true;
    settings.region = 0;
}

// Formats one key and one value into a 128-byte line; longer output is cut to 127 characters, and
// a negative snprintf result appends only the newline.
void AppendLine(std::string& out, const char* format, const char* key, auto value)
{
    char line[128];
    int n = std::snprintf(line, sizeof line, format, key, value);
    // snprintf returns the length it would have written, so n can exceed the buffer; the min keeps
    // the append to the characters actually stored.
    if (n > 0) out.append(line, std::min(static_cast<size_t>(n), sizeof line - 1));
    out += '\n';
}
} // namespace

void LoadSettings(SSystemSettings& settings)
{
    ReadConfig(settings);
    ReadSystem(settings);
}

std::string FormatSettings(const SSettingsValues& values)
{
    std::string out;
    AppendLine(out, "*%s %u", "WIDTH", values.width);
    AppendLine(out, "*%s %u", "HEIGHT", values.height);
    AppendLine(out, "*%s %d", "FULLSCREEN", values.fullscreen ? 1 : 0);
    AppendLine(out, "*%s %d", "VSYNC", values.vsync ? 1 : 0);
    AppendLine(out, "*%s %u", "FSAA", values.fsaa);
    AppendLine(out, "*%s %u", "QUALITY", values.quality);
    // %f writes six decimals, so 0.8 becomes "0.800000".
    AppendLine(out, "*%s %f", "MUSIC", static_cast<double>(values.music));
    AppendLine(out, "*%s %f", "SOUND", static_cast<double>(values.sound));
    AppendLine(out, "*%s %u", "LANGUAGE", values.language);
    std::string kindKey;
    for (int action = 0; action < ACTION_COUNT; ++action)
    {
        // Default bindings write no lines, so on the next load those actions take their defaults
        // again.
        if (IsDefaultBinding(action)) continue;
        kindKey = std::string(GetActionName(action)) + "_INPUT";
        AppendLine(out, "*%s %u", GetActionName(action), GetBindingCode(action));
        AppendLine(out, "*%s %u", kindKey.c_str(), GetBindingKind(action));
    }
    return out;
}

bool WriteSettings(const SSettingsValues& values)
{
    CFileSystem* fileSystem = CFileSystem::Get();
    // An empty per-user folder leaves nowhere to write, so nothing is done.
    if (!fileSystem || fileSystem->GetUserDir().empty()) return false;
    fileSystem->CreateUserDirs();
    std::string text = FormatSettings(values);
    // Succeeds only when WriteUserFile returns FILE_STATUS_OK.
    return fileSystem->WriteUserFile(fileSystem->GetUserDir() + "System.cfg", text.data(),
                                     static_cast<uint32_t>(text.size())) == FILE_STATUS_OK;
}

SWindowGlobals& GetWindowGlobals()
{
    // One record for the whole process, built on the first call.
    static SWindowGlobals globals;
    return globals;
}
