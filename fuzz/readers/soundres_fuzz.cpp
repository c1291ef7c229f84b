// The sound-effect and music resources over arbitrary bytes, loaded through
// their managers as the game loads them (the audio manager on OpenAL's null
// output, so no device is needed). A sound effect loads exactly when the wave
// reader accepts the file, and its buffer then describes the samples the
// reader found; music loads exactly when the decoder can open it, and plays
// a few frames when the player takes its layout. Every reference comes back.

#include "audio/AudioManager.h"
#include "audio/OGGPlayer.h"
#include "audio/OggDecoder.h"
#include "audio/SoundFX.h"
#include "audio/SoundOGG.h"
#include "audio/WaveFile.h"
#include "core/filesystem/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// See ogg_fuzz: leaks inside the Debian decoder libraries on damaged streams.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

namespace
{
std::string g_root;

bool Start()
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    char templ[] = "/tmp/halcyra-soundres-fuzz-XXXXXX";
    if (!mkdtemp(templ)) std::abort();
    g_root = std::string(templ) + "/";
    CFileSystem::SConfig config;
    config.dataRoot = templ;
    config.plain = true;
    if (!CFileSystem::Create(config)) std::abort();
    if (!Audio::CAudioManager::Create(1.0f, 1.0f, 1.0f)) std::abort();
    return true;
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen((g_root + name).c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void CheckSoundFX(Audio::CSoundFXManager* manager, const uint8_t* data, uint32_t size)
{
    Audio::SWaveInfo info;
    bool readable = Audio::ReadWave(data, size, &info) == Audio::WAVE_OK;
    int32_t handle = manager->Acquire("fuzz.snd");
    if (handle == -1)
    {
        // The audio device takes rates and sizes as signed ints: a file past
        // them is refused there, which is a refusal, not a fault.
        if (readable && info.frames && info.rate && info.rate <= 0x7FFFFFFFu && info.frames <= 0x7FFFFFFFu / 2)
            std::abort();
        return;
    }
    if (!readable) std::abort();
    auto* sound = static_cast<Audio::CSoundFX*>(manager->GetResource(handle));
    const Audio::CSoundBuffer* buffer = sound ? sound->GetBuffer() : nullptr;
    if (!buffer || buffer->GetFrameCount() != info.frames || buffer->GetFrequency() != info.rate ||
        buffer->GetFormat() != info.format)
        std::abort();
    if (manager->Release(handle) != 0 || manager->Find("fuzz.snd") != -1) std::abort();
}

void CheckMusic(Audio::CSoundOGGManager* manager, const uint8_t* data, uint32_t size)
{
    Audio::SOggInfo info;
    bool readable = Audio::COggDecoder::ReadInfo(data, size, &info);
    int32_t handle = manager->Acquire("fuzz.ogg");
    if ((handle != -1) != readable) std::abort();
    if (handle == -1) return;
    auto* music = static_cast<Audio::CSoundOGG*>(manager->GetResource(handle));
    if (!music || music->GetChannels() != info.channels || music->GetRate() != info.rate ||
        music->GetLength() != info.frames)
        std::abort();
    if (manager->Release(handle) != 0) std::abort();
    if (Audio::COGGPlayer* player = manager->PlayMusic("fuzz.ogg", 31, true))
    {
        for (int frame = 0; frame < 3; ++frame)
            manager->Update(0.05f);
        player->Release();
    }
    if (manager->GetLoadedCount() != 0 || manager->GetPlayerCount() != 0) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size > 0xFFFFFFFFu) return 0;
    Audio::CAudioManager* audio = Audio::CAudioManager::Get();
    WriteFile("fuzz.wav", data, size);
    WriteFile("fuzz.ogg", data, size);
    CheckSoundFX(audio->GetSoundFXManager(), data, static_cast<uint32_t>(size));
    CheckMusic(audio->GetMusicManager(), data, static_cast<uint32_t>(size));
    return 0;
}
