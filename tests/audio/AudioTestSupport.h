#pragma once
// Shared set-up of the audio tests: a data folder in a temporary directory
// served by the file system, and the audio manager on OpenAL Soft's null
// device (ALSOFT_DRIVERS=null unless the environment says otherwise).

#include "audio/AudioManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A sine of amplitude (0..1) at freq Hz.
std::vector<int16_t> SineSamples(uint32_t rate, size_t frames, float freq, float amplitude);
// An Ogg Vorbis file of a sine per channel (channel c one octave up per c).
std::vector<uint8_t> SineOgg(uint32_t rate, int channels, size_t frames, float freq, float amplitude = 0.5f);

// OpenAL reads its configuration (drivers, devices) once per process; tests
// that need a backend of their own check whether OpenAL was started before.
bool WasOpenALStarted();
void NoteOpenALStarted();

class CAudioTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a data file below the data root.
    void WriteData(const std::string& path, const std::vector<uint8_t>& bytes);
    // Writes NAME.wav (a 16-bit sine) and loads NAME.snd; the sound index.
    int32_t LoadSound(const std::string& sndName, uint32_t rate, size_t frames);
    // Lets the start-up fade of the master volume finish.
    void SettleStartFade() { m_audio->Update(1.0f); }

    CTempDir m_dir;
    Audio::CAudioManager* m_audio = nullptr;
};
