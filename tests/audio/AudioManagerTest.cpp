/*
 * Tests of the audio manager: how master, music and sound volumes combine during the start fade,
 * creation failing on an unknown device while later creations still work, priority-based voice
 * allocation with stealing, and loading sound effects from the .wav next to a .snd name. The
 * CAudioTest fixture supplies a temporary data folder and a manager on the null device. Tests
 * replace that manager through the static Create, Destroy and Get.
 */
#include "audio/AudioContext.h"
#include "audio/SoundFX.h"
#include "audio/WaveFile.h"
#include "core/filesystem/FileSystem.h"
#include "tests/audio/AudioTestSupport.h"
#include "tools/assetlib/WaveWriter.h"

#include <cstdlib>

using namespace Audio;

namespace
{
// Empty fixture that runs these tests under their own name.
class AudioManagerTest : public CAudioTest
{
};

// Voice owner that records every voice taken from it, so a test can check which owner was told and
// about which slot.
struct CVoiceOwner : IVoiceUser
{
    std::vector<int> lost;
    void OnVoiceLost(int voice) override { lost.push_back(voice); }
};
} // namespace

TEST_F(AudioManagerTest, MasterGainRisesOverTheStartFadeAndCategoriesMultiply)
{
    // The fixture's manager is replaced by one created with master 0.8, music 0.5 and sound 0.25.
    Audio::CAudioManager::Destroy();
    m_audio = CAudioManager::Create(0.8f, 0.5f, 0.25f);
    ASSERT_NE(m_audio, nullptr);
    EXPECT_EQ(CAudioManager::Get(), m_audio);
    // The gain starts at 0 and rises over 0.3 s: after 0.15 s it is 0.8 × 0.15 / 0.3 = 0.4, and
    // after 0.3 s the fader is idle at 0.8.
    EXPECT_EQ(m_audio->GetListenerGain(), 0.0f);
    m_audio->Update(0.15f);
    EXPECT_NEAR(m_audio->GetListenerGain(), 0.4f, 1e-5f);
    m_audio->Update(0.15f);
    EXPECT_NEAR(m_audio->GetListenerGain(), 0.8f, 1e-5f);
    EXPECT_EQ(m_audio->GetMasterFader().GetState(), CVolumeFader::FADE_IDLE);

    // Category gains leave master out. Bit 0 applies the sound volume and bit 1 the music volume,
    // so both give 0.25 × 0.5 = 0.125.
    const float expected[4] = {1.0f, 0.25f, 0.5f, 0.125f}; // categories 0..3: none, sound, music, both
    for (uint32_t category = 0; category < 4; ++category)
        EXPECT_FLOAT_EQ(m_audio->GetCategoryGain(category), expected[category]) << category;
    // 1.7 is held to 1.0.
    m_audio->SetSoundVolume(1.7f); // the options menu never goes past the ends
    EXPECT_EQ(m_audio->GetSoundVolume(), 1.0f);
}

TEST_F(AudioManagerTest, WithoutADeviceThereIsNoManagerAndAnotherStartWorks)
{
    CAudioManager::Destroy();
    // Creating on an unknown device name returns null and leaves no instance behind for Get.
    EXPECT_EQ(CAudioManager::Create(1.0f, 1.0f, 1.0f, "Halcyra: no such device"), nullptr);
    EXPECT_EQ(CAudioManager::Get(), nullptr);
    // Two create/destroy passes show that Destroy leaves nothing behind that stops a fresh Create.
    for (int pass = 0; pass < 2; ++pass) // the shell's restart loop
    {
        m_audio = CAudioManager::Create(1.0f, 0.8f, 1.0f);
        ASSERT_NE(m_audio, nullptr) << pass;
        EXPECT_NE(m_audio->GetSoundFXManager(), nullptr);
        EXPECT_NE(m_audio->GetMusicManager(), nullptr);
        EXPECT_NE(m_audio->GetContext(), nullptr);
        EXPECT_EQ(m_audio->GetMusicVolume(), 0.8f);
        CAudioManager::Destroy();
    }
    // The manager is already destroyed here, so the pointer is cleared.
    m_audio = nullptr;
}

TEST_F(AudioManagerTest, VoicesGoToTheHighestPriorities)
{
    // One owner per voice, so every slot's loss can be checked on its own.
    CVoiceOwner owners[CAudioManager::kVoiceCount];
    // Priorities 2, 3, 4, 2, 3, 4, ...
    for (int i = 0; i < CAudioManager::kVoiceCount; ++i)
        ASSERT_EQ(m_audio->AllocVoice(&owners[i], uint32_t(2 + i % 3)), i) << "the lowest free slot first";
    EXPECT_EQ(m_audio->GetUsedVoiceCount(), CAudioManager::kVoiceCount);

    CVoiceOwner newcomer;
    // Trace over the full table: a request of 2 or 1 finds nothing lower and is refused. The first
    // 3 takes slot 0, the lowest priority-2 slot. The second 3 takes slot 3. Then 5 takes slot 6,
    // the next remaining 2. Then 4 takes slot 9, because slots 0 and 3 now hold 3 and 2 is still
    // the lowest.
    struct SStep
    {
        uint32_t priority;
        int expectedVoice; // -1: refused
    } steps[] = {
        {2, -1},         // equal priorities never take a voice
        {1, -1}, {3, 0}, // the lowest priority below the request, first in slot order
        {3, 3},  {5, 6}, // priority 2 at 6 is lower than every 3 and 4
        {4, 9},
    };
    for (const SStep& s : steps)
    {
        int voice = m_audio->AllocVoice(&newcomer, s.priority);
        EXPECT_EQ(voice, s.expectedVoice) << "priority " << s.priority;
        if (voice >= 0)
        {
            // The displaced owner is told exactly once, with its own slot.
            EXPECT_EQ(owners[voice].lost, std::vector<int>{voice});
            EXPECT_EQ(m_audio->GetVoiceSlot(voice).owner, &newcomer);
            EXPECT_EQ(m_audio->GetVoiceSlot(voice).priority, s.priority);
        }
        // Stealing swaps owners, so the used count stays at full.
        EXPECT_EQ(m_audio->GetUsedVoiceCount(), CAudioManager::kVoiceCount);
    }

    // A second free of the same slot changes nothing, so the count drops by one only.
    m_audio->FreeVoice(12);
    m_audio->FreeVoice(12); // a free slot stays free
    EXPECT_EQ(m_audio->GetUsedVoiceCount(), CAudioManager::kVoiceCount - 1);
    EXPECT_EQ(m_audio->GetVoiceSlot(12).priority, 0u);
    EXPECT_EQ(m_audio->GetVoiceSlot(12).owner, nullptr);
    // A free slot is taken even at priority 1, without stealing, so owner 12 is never told.
    EXPECT_EQ(m_audio->AllocVoice(&newcomer, 1), 12) << "a free voice is taken before anyone's";
    EXPECT_TRUE(owners[12].lost.empty());
    EXPECT_EQ(m_audio->AllocVoice(&newcomer, 0), -1) << "priority 0 marks free slots";
}

TEST_F(AudioManagerTest, SoundEffectsLoadTheWaveOfTheSameName)
{
    CSoundFXManager& sounds = *m_audio->GetSoundFXManager();
    // 88200 bytes of 16-bit mono at 44100 Hz: one second.
    WriteData("Sounds/VaelVoice/au2.wav", BuildWave16(44100, SineSamples(44100, 44100, 440.0f, 0.5f)));
    // Acquiring a .snd name loads the .wav with the same stem and returns its index, or -1.
    int32_t au2 = sounds.Acquire("Sounds/VaelVoice/au2.snd");
    ASSERT_NE(au2, -1);
    const CSoundFX* fx = sounds.Get(au2);
    EXPECT_EQ(fx->GetName(), "Sounds/VaelVoice/au2.snd");
    // Find ignores case and treats a backslash like a slash.
    EXPECT_EQ(sounds.Find("sounds\\vaelvoice\\AU2.SND"), au2);
    ASSERT_NE(fx->GetBuffer(), nullptr);
    EXPECT_EQ(fx->GetBuffer()->GetFrameCount(), 44100u);
    EXPECT_EQ(fx->GetBuffer()->GetFrequency(), 44100u);
    EXPECT_EQ(fx->GetBuffer()->GetFormat(), SOUND_FORMAT_MONO16);
    EXPECT_NE(fx->GetBuffer()->GetBufferName(), kNoBufferName);
    // The buffer's samples point into the loaded file, right after the wave header.
    EXPECT_EQ(fx->GetBuffer()->GetData(), fx->GetData() + kWaveHeaderSize)
        << "the samples stay in the file data";

    WriteData("Sounds/other.wav", BuildWave8(8000, std::vector<uint8_t>(800, 128)));
    int32_t other = sounds.Acquire("Sounds/other.abc"); // any three-letter extension is replaced
    ASSERT_NE(other, -1);
    EXPECT_EQ(sounds.Get(other)->GetBuffer()->GetFormat(), SOUND_FORMAT_MONO8);

    // Every name in the loop is refused: a stereo wave, a wave whose header claims 4000 data bytes
    // but carries only 400, a file that is not there, and a two-character name.
    SWaveLayout stereo;
    stereo.channels = 2;
    std::vector<uint8_t> samples(400);
    WriteData("Sounds/stereo.wav", BuildWave(stereo, samples.data(), samples.size()));
    SWaveLayout lying;
    lying.overrideDataSize = true;
    lying.dataSize = 4000;
    WriteData("Sounds/lying.wav", BuildWave(lying, samples.data(), samples.size()));
    for (const char* refused : {"Sounds/stereo.snd", "Sounds/lying.snd", "Sounds/missing.snd", "ab"})
    {
        EXPECT_EQ(sounds.Acquire(refused), -1) << refused;
        EXPECT_EQ(sounds.Find(refused), -1) << refused << ": a failed load leaves no name behind";
    }
    // Index -1 stands for no sound here, and neither a 2D play nor an emitter is made from it.
    EXPECT_FALSE(m_audio->GetContext()->PlaySound2D(-1, 1)) << "no emitter without a sound";
    EXPECT_EQ(m_audio->GetContext()->CreateEmitter(-1, 1, 0), nullptr);
    EXPECT_EQ(m_audio->GetContext()->GetEmitterCount(), 0u);
    sounds.Release(au2);
    sounds.Release(other);
    // Once both sounds are released, nothing is left loaded.
    EXPECT_TRUE(sounds.Validate());
    EXPECT_EQ(sounds.GetLoadedCount(), 0u);
}
