// "Config.cfg" and "System.cfg" over arbitrary text, read as the shell reads
// them at each start: the input up to its first NUL byte is "Config.cfg",
// the rest "System.cfg" (an input without NUL serves as both). Whatever is
// read must be usable (volumes in 0..1, quality at most 2), and what the
// settings writer makes of it must read back to the same values and
// key bindings.

#include "app/settings/KeyBindings.h"
#include "app/settings/SystemSettings.h"
#include "core/filesystem/FileSystem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
void WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::string StartFileSystem()
{
    char templ[] = "/tmp/halcyra-settings-fuzz-XXXXXX";
    if (!mkdtemp(templ)) std::abort();
    std::string root = templ;
    CFileSystem::SConfig config;
    config.dataRoot = root;
    config.plain = true;
    if (!CFileSystem::Create(config)) std::abort();
    return root + "/";
}

bool Usable(const SSystemSettings& s)
{
    for (float v : {s.audio.masterVolume, s.audio.musicVolume, s.audio.soundVolume})
        if (!std::isfinite(v) || v < 0.0f || v > 1.0f) return false;
    return s.quality <= 2;
}

struct SBindings
{
    SKeyBinding actions[ACTION_COUNT];
    bool operator==(const SBindings& o) const
    {
        for (int i = 0; i < ACTION_COUNT; ++i)
            if (actions[i].code != o.actions[i].code || actions[i].kind != o.actions[i].kind) return false;
        return true;
    }
};

SBindings Current()
{
    SBindings b;
    for (int i = 0; i < ACTION_COUNT; ++i)
        b.actions[i] = {GetBindingCode(i), GetBindingKind(i)};
    return b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string root = StartFileSystem();
    const void* nul = size ? std::memchr(data, 0, size) : nullptr;
    size_t configSize = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    const uint8_t* system = nul ? data + configSize + 1 : data;
    size_t systemSize = nul ? size - configSize - 1 : size;
    WriteFile(root + "Config.cfg", data, configSize);
    WriteFile(root + "System.cfg", system, systemSize);

    SSystemSettings settings;
    LoadSettings(settings);
    if (!Usable(settings)) std::abort();
    SBindings bindings = Current();

    SSettingsValues values;
    values.width = settings.width;
    values.height = settings.height;
    values.fullscreen = settings.fullscreen;
    values.vsync = settings.vsync;
    values.fsaa = settings.fsaa;
    values.quality = settings.quality;
    values.music = settings.audio.musicVolume;
    values.sound = settings.audio.soundVolume;
    values.language = settings.language;
    std::string text = FormatSettings(values);
    WriteFile(root + "System.cfg", text.data(), text.size());

    SSystemSettings again;
    LoadSettings(again);
    if (again.width != settings.width || again.height != settings.height || again.fsaa != settings.fsaa ||
        again.fullscreen != settings.fullscreen || again.vsync != settings.vsync ||
        again.quality != settings.quality || again.language != settings.language ||
        std::fabs(again.audio.musicVolume - settings.audio.musicVolume) > 1e-6f ||
        std::fabs(again.audio.soundVolume - settings.audio.soundVolume) > 1e-6f || !(Current() == bindings) ||
        again.defaultGameMode != settings.defaultGameMode || again.startLevel != settings.startLevel)
        std::abort();
    return 0;
}
