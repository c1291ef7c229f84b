// The demo's sounds and music, built by the data step exactly as `make data`
// does, must load and play under the names the game asks for.

#include "audio/OGGPlayer.h"
#include "audio/SoundFX.h"
#include "audio/SoundOGG.h"
#include "core/filesystem/FileSystem.h"
#include "tests/audio/AudioTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <set>

using namespace Audio;

namespace
{
// Empty fixture that runs the demo test under its own name.
class DemoAudioTest : public CAudioTest
{
};
} // namespace

TEST_F(DemoAudioTest, SoundsAndMusicLoadUnderTheirGameNames)
{
    // Each data script gets the tool path, the source data and a target below the temporary
    // folder. A nonzero result from std::system, such as a failed script, stops the test.
    for (const char* step : {"audio", "music"})
    {
        std::string command = std::string("bash '") + HALCYRA_SOURCE_DIR + "/scripts/build-data-" + step + ".sh' '" +
                              HALCYRA_TOOL_PATH + "' '" + HALCYRA_SOURCE_DIR + "/data-src' '" + m_dir.Path() +
                              "/data' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << step;
    }
    // The file system is remounted on the generated data folder, so every name below resolves
    // against the built files.
    CFileSystem::Destroy();
    ASSERT_NE(CFileSystem::Create({m_dir / "data", "", false}), nullptr);

    CSoundFXManager& sounds = *m_audio->GetSoundFXManager();
    const char* const kSounds[] = {
        "Sounds/paso1.snd", "Sounds/paso2.snd", "Sounds/paso3.snd", "Sounds/paso4.snd", "Sounds/flap1.snd",
        "Sounds/flap2.snd", "Sounds/flap3.snd", "Sounds/Aceptar.snd", "Sounds/Aceptar2.snd",
        "Sounds/Cancelar.snd", "Sounds/Mouse_Over.snd",
        // The props' own.
        "Sounds/interruptor.snd", "Sounds/checkpoint.snd", "Sounds/Disparador.snd", "Sounds/EncajarPiedra.snd",
        "Sounds/swish.snd", "Sounds/swoosh.snd",
        // The heroine's voice and effects.
        "Sounds/VaelVoice/evasion_ja.snd", "Sounds/VaelVoice/evasion_ja2.snd", "Sounds/VaelVoice/au.snd",
        "Sounds/VaelVoice/au2.snd", "Sounds/VaelVoice/au3.snd", "Sounds/VaelVoice/hop.snd",
        "Sounds/VaelVoice/hop2.snd", "Sounds/VaelVoice/muerte.snd", "Sounds/VaelVoice/muerte2.snd",
        "Sounds/planeo.snd", "Sounds/evasion.snd", "Sounds/arenasquema.snd", "Sounds/tesoro.snd",
        "Sounds/salud.snd", "Sounds/Hit1.snd", "Sounds/Hit2.snd", "Sounds/Hit3.snd",
        "Sounds/Recibir_Poder.snd"};
    // Her death cries, the power she receives and the glide loop take longer.
    const std::set<std::string> kLong = {"Sounds/VaelVoice/muerte.snd", "Sounds/VaelVoice/muerte2.snd",
                                         "Sounds/planeo.snd", "Sounds/Recibir_Poder.snd"};
    // The raw bytes of each sound go into a set. Identical files collapse into one entry, so the
    // size check below fails if any two sounds share their data.
    std::set<std::string> contents;
    for (const char* name : kSounds)
    {
        int32_t sound = sounds.Acquire(name);
        ASSERT_NE(sound, -1) << name;
        const CSoundBuffer* buffer = sounds.Get(sound)->GetBuffer();
        // Frames must stay under one second of the sound's own frequency, or five seconds for the
        // names in kLong.
        EXPECT_LT(buffer->GetFrameCount(), buffer->GetFrequency() * (kLong.count(name) ? 5u : 1u))
            << name << ": effects are short";
        contents.insert(std::string(reinterpret_cast<const char*>(sounds.Get(sound)->GetData()),
                                    sounds.Get(sound)->GetDataSize()));
        // Each sound is released right after it is checked, so none stays loaded.
        sounds.Release(sound);
    }
    EXPECT_EQ(contents.size(), std::size(kSounds)) << "every sound is its own";

    {
        // The glide loop starts at full strength: what sounded past its end
        // was laid over its beginning, so the repeat has no gap and no fade.
        int32_t sound = sounds.Acquire("Sounds/planeo.snd");
        ASSERT_NE(sound, -1);
        const CSoundBuffer* buffer = sounds.Get(sound)->GetBuffer();
        const auto* pcm = static_cast<const int16_t*>(buffer->GetData());
        // The data size is halved to count 16-bit samples, and head is 1/80 of the clip.
        const size_t frames = buffer->GetDataSize() / 2, head = frames / 80; // 50 ms
        // Root mean square of the samples in [from, to).
        auto rms = [pcm](size_t from, size_t to)
        {
            double sum = 0;
            for (size_t i = from; i < to; ++i)
                sum += double(pcm[i]) * pcm[i];
            return std::sqrt(sum / double(to - from));
        };
        // The first and last 1/80 of the loop must each be louder than half the whole clip's RMS,
        // so neither end fades out.
        EXPECT_GT(rms(0, head), 0.5 * rms(0, frames));
        EXPECT_GT(rms(frames - head, frames), 0.5 * rms(0, frames));
        sounds.Release(sound);
    }

    contents.clear();
    const char* const kMusic[] = {"Musics/Cor_Demo1.ogg", "Musics/Cor_Demo2.ogg", "Musics/Cor_Demo3.ogg",
                                  "Musics/Cor_Demo4.ogg", "Musics/Cor_Demo5.ogg", "Musics/Cor_Demo6.ogg",
                                  "Musics/winds.ogg",     "Musics/battle.ogg",    "Musics/Track4.ogg"};
    for (const char* name : kMusic)
    {
        // The last argument false starts the piece without looping.
        COGGPlayer* player = m_audio->GetMusicManager()->PlayMusic(name, 31, false);
        ASSERT_NE(player, nullptr) << name;
        // Pieces of one to three minutes, stereo, at about 50 kbit/s.
        double seconds = double(player->GetLength()) / player->GetRate();
        EXPECT_GE(seconds, 60.0) << name;
        EXPECT_LE(seconds, 180.0) << name;
        const CSoundOGG* music = m_audio->GetMusicManager()->Get(player->GetMusic());
        EXPECT_EQ(music->GetChannels(), 2) << name;
        // Fewer than 10000 bytes per second, which is 80 kbit/s.
        EXPECT_LT(music->GetDataSize(), seconds * 10000) << name << ": demo music stays small";
        contents.insert(std::string(reinterpret_cast<const char*>(music->GetData()), music->GetDataSize()));
        player->Release();
    }
    // Every music file must have its own bytes, as with the sounds.
    EXPECT_EQ(contents.size(), std::size(kMusic));
}
