/*
 * Shared helpers for the audio tests: generators of sine PCM and sine Ogg Vorbis data, a
 * process-wide flag that records whether OpenAL has been started, and the CAudioTest fixture. The
 * fixture mounts its temporary folder, creates the manager on the null driver and destroys both in
 * the opposite order. LoadSound writes a wave next to a .snd name and acquires it.
 */
#include "tests/audio/AudioTestSupport.h"

#include "audio/SoundFX.h"
#include "core/filesystem/FileSystem.h"
#include "tools/assetlib/WaveWriter.h"
#include "tools/assetlib/audio/OggWriter.h"

#include <cmath>
#include <cstdlib>

// Sample i is round(32767 × amplitude × sin(2π × freq × i / rate)), so amplitude 0.5 peaks near
// 16384.
std::vector<int16_t> SineSamples(uint32_t rate, size_t frames, float freq, float amplitude)
{
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] =
            int16_t(std::lround(32767.0 * amplitude * std::sin(6.283185307179586 * freq * double(i) / rate)));
    return samples;
}

std::vector<uint8_t> SineOgg(uint32_t rate, int channels, size_t frames, float freq, float amplitude)
{
    // Samples are interleaved, and channel c plays freq × (c + 1).
    std::vector<float> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * size_t(channels) + size_t(c)] =
                float(amplitude * std::sin(6.283185307179586 * freq * (c + 1) * double(i) / rate));
    SOggEncodeOptions options;
    options.channels = channels;
    options.sampleRate = rate;
    options.quality = 0.2f;
    return EncodeOggVorbis(samples.data(), frames, options);
}

// The flag lives for the whole process and is never cleared, so any test that started OpenAL
// earlier in the same process can be detected.
static bool s_openALStarted = false;

bool WasOpenALStarted()
{
    return s_openALStarted;
}

void NoteOpenALStarted()
{
    s_openALStarted = true;
}

void CAudioTest::SetUp()
{
    // Recorded before the manager is created, so later tests see it even if creation fails.
    NoteOpenALStarted();
    // Tests never need a sound card; an explicit choice in the environment wins.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ASSERT_NE(CFileSystem::Create({m_dir.Path(), "", true}), nullptr);
    m_audio = Audio::CAudioManager::Create(1.0f, 1.0f, 1.0f);
    ASSERT_NE(m_audio, nullptr) << "no OpenAL device (run with ALSOFT_DRIVERS=null)";
}

void CAudioTest::TearDown()
{
    Audio::CAudioManager::Destroy();
    CFileSystem::Destroy();
}

void CAudioTest::WriteData(const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteTestFile(m_dir / path, bytes);
}

int32_t CAudioTest::LoadSound(const std::string& sndName, uint32_t rate, size_t frames)
{
    // The last three characters are replaced, so "Sounds/tone.snd" writes "Sounds/tone.wav". The
    // name needs a three-letter extension.
    std::string wav = sndName.substr(0, sndName.size() - 3) + "wav";
    WriteData(wav, BuildWave16(rate, SineSamples(rate, frames, 440.0f, 0.5f)));
    // Acquire's result is passed on, so -1 means the load failed.
    return m_audio->GetSoundFXManager()->Acquire(sndName);
}
