/*
 * Tests of Ogg Vorbis decoding and music playback. The decoder tests check gapless looping,
 * silence after the end and refusal of bad input. The player tests check buffer sizes, music that
 * cannot play, silent virtual playback that follows the clock, fade-out and fade-in, and detaching
 * at shutdown. MusicTest builds on CAudioTest, lets the start fade finish and keeps the music
 * manager at hand.
 */
#include "audio/AudioContext.h"
#include "audio/OGGPlayer.h"
#include "audio/OggDecoder.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundFX.h"
#include "audio/SoundOGG.h"
#include "tests/audio/AudioTestSupport.h"

#include <cstring>

using namespace Audio;

namespace
{
class MusicTest : public CAudioTest
{
  protected:
    void SetUp() override
    {
        CAudioTest::SetUp();
        // The start fade is finished first, so later updates see the master gain at its final
        // value.
        SettleStartFade();
        m_music = m_audio->GetMusicManager();
    }
    CSoundOGGManager* m_music = nullptr;
};

// Fill is given the vector's size in bytes, two per sample. The vector starts zeroed, so any part
// the decoder does not write stays silent. When asked, more receives Fill's result, whether data
// remains.
std::vector<int16_t> Decode(COggDecoder& decoder, size_t frames, int channels, bool loop,
                            bool* more = nullptr)
{
    std::vector<int16_t> out(frames * size_t(channels));
    bool result = decoder.Fill(reinterpret_cast<uint8_t*>(out.data()), uint32_t(out.size() * 2), loop);
    if (more) *more = result;
    return out;
}
} // namespace

TEST(OggDecoder, ALoopRunsOnAcrossTheEndWithoutAGap)
{
    const uint32_t rate = 22050;
    // 22050 × 41 / 20 = 45202 frames in integer arithmetic.
    const size_t length = 22050 * 41 / 20; // 2.05 s
    std::vector<uint8_t> ogg = SineOgg(rate, 1, length, 330.0f);
    SOggInfo info;
    ASSERT_TRUE(COggDecoder::ReadInfo(ogg.data(), uint32_t(ogg.size()), &info));
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.rate, rate);
    EXPECT_EQ(info.frames, length);

    COggDecoder plain;
    ASSERT_TRUE(plain.Open(ogg.data(), uint32_t(ogg.size())));
    bool more = true;
    // Ten frames more than the piece holds, so the decoder reaches the end.
    std::vector<int16_t> once = Decode(plain, length + 10, 1, false, &more);
    EXPECT_FALSE(more) << "the end without looping";
    // Those last ten samples keep the vector's zeros.
    EXPECT_EQ(std::count(once.begin() + length, once.end(), 0), 10) << "what was not decoded is silence";
    once.resize(length);

    // Buffers of a tenth of a second, as the player uses them.
    COggDecoder looping;
    ASSERT_TRUE(looping.Open(ogg.data(), uint32_t(ogg.size())));
    std::vector<int16_t> stream;
    // 50 fills of 2205 frames give 110250 samples, about 2.4 passes through the piece, so the loop
    // point is crossed twice.
    for (int fill = 0; fill < 50; ++fill)
    {
        std::vector<int16_t> buffer = Decode(looping, rate / 10, 1, true, &more);
        ASSERT_TRUE(more);
        stream.insert(stream.end(), buffer.begin(), buffer.end());
    }
    size_t mismatches = 0;
    for (size_t i = 0; i < stream.size(); ++i)
        mismatches += std::abs(stream[i] - once[i % length]) > 1;
    EXPECT_EQ(mismatches, 0u) << "the piece restarts exactly where it ended";
}

TEST(OggDecoder, RefusesWhatIsNotVorbis)
{
    std::vector<uint8_t> ogg = SineOgg(22050, 1, 2205, 440.0f);
    std::vector<uint8_t> garbage(4096);
    // A fixed byte pattern, i × 31 + 7, that is not an Ogg stream.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 31 + 7);
    // The first 40 bytes of a valid file, cut off inside its headers.
    std::vector<uint8_t> truncated(ogg.begin(), ogg.begin() + 40);
    COggDecoder decoder;
    for (const std::vector<uint8_t>* data : {&garbage, &truncated})
    {
        EXPECT_FALSE(COggDecoder::ReadInfo(data->data(), uint32_t(data->size()), nullptr));
        EXPECT_FALSE(decoder.Open(data->data(), uint32_t(data->size())));
    }
    EXPECT_FALSE(decoder.Open(nullptr, 0));
    uint8_t buffer[64];
    // A decoder with nothing open reports no more data.
    EXPECT_FALSE(decoder.Fill(buffer, sizeof buffer, true)) << "nothing open: nothing more";
}

TEST_F(MusicTest, BuffersHoldATenthOfASecond)
{
    struct SCase
    {
        uint32_t rate;
        int channels;
        uint32_t bufferFrames;
    } cases[] = {{22050, 1, 2205}, {44100, 2, 4410}, {11025, 2, 1102}};
    for (const SCase& c : cases)
    {
        std::string path = "Musics/m" + std::to_string(c.rate) + ".ogg";
        // Each piece is rate / 2 frames, half a second.
        WriteData(path, SineOgg(c.rate, c.channels, c.rate / 2, 440.0f));
        COGGPlayer* player = m_music->PlayMusic(path, 31, false);
        ASSERT_NE(player, nullptr) << c.rate;
        EXPECT_EQ(player->GetBufferFrames(), c.bufferFrames);
        EXPECT_EQ(player->GetChannels(), c.channels);
        EXPECT_EQ(player->GetRate(), c.rate);
        EXPECT_EQ(player->GetLength(), c.rate / 2);
        EXPECT_EQ(player->GetState(), CAudioPlayer::STATE_PLAYING);
        // The player holds the only reference left, so releasing it unloads the music, as the
        // counts below check.
        EXPECT_EQ(m_music->Get(player->GetMusic())->GetRefCount(), 1) << "the load's reference is given back";
        player->Release();
        EXPECT_EQ(m_music->GetLoadedCount(), 0u);
        EXPECT_EQ(m_music->GetPlayerCount(), 0u);
    }
}

TEST_F(MusicTest, MusicThatCannotPlayGivesNoPlayer)
{
    WriteData("Musics/three.ogg", SineOgg(22050, 3, 2205, 440.0f));
    std::vector<uint8_t> garbage(1000, 0x4F);
    WriteData("Musics/garbage.ogg", garbage);
    for (const char* path : {"Musics/three.ogg", "Musics/garbage.ogg", "Musics/missing.ogg"})
    {
        EXPECT_EQ(m_music->PlayMusic(path, 31, true), nullptr) << path;
        EXPECT_EQ(m_music->Find(path), -1) << path << ": nothing stays loaded";
    }
    EXPECT_EQ(m_music->GetPlayerCount(), 0u);
}

TEST_F(MusicTest, ASilentPlayerAdvancesByTheClockAndDecodesFromThereWhenHeard)
{
    WriteData("Musics/winds.ogg", SineOgg(22050, 2, 22050, 220.0f)); // one second
    COGGPlayer* player = m_music->PlayMusic("Musics/winds.ogg", 31, true);
    ASSERT_NE(player, nullptr);
    player->SetVolume(0.0f);
    for (int i = 0; i < 3; ++i)
        m_audio->Update(0.5f);
    EXPECT_EQ(player->GetVoice(), -1);
    EXPECT_EQ(player->GetPlayPosition(), 33075u % 22050u);

    player->SetVolume(1.0f);
    m_audio->Update(0.0f);
    ASSERT_NE(player->GetVoice(), -1);
    // The decoder was sought to the clock position, 11025, and then filled two buffers of 2205
    // frames.
    EXPECT_EQ(player->GetVoicePosition(), 11025u + 2 * 2205u)
        << "sought to the position, two buffers decoded";
    EXPECT_EQ(m_audio->GetQueuedBuffers(player->GetVoice()), 2);

    // The director's way of preparing a track: started, stopped at once,
    // later faded in.
    player->SetState(CAudioPlayer::STATE_STOPPED);
    EXPECT_EQ(player->GetVoice(), -1);
    EXPECT_EQ(player->GetPlayPosition(), 0u);
    EXPECT_EQ(player->GetVoicePosition(), 0u) << "stopping rewinds the decoder";
    player->SetState(CAudioPlayer::STATE_PLAYING);
    player->GetFader().SetFactor(0.0f);
    player->FadeTo(1.0f, 4.0f, CAudioPlayer::STATE_NONE);
    // One update into the fade-in, the player already holds a voice.
    m_audio->Update(0.1f);
    EXPECT_NE(player->GetVoice(), -1);
    player->Release();
    EXPECT_EQ(m_audio->GetUsedVoiceCount(), 0);
}

TEST_F(MusicTest, FadingMusicOutSuspendsItAndAVirtualPieceStopsAtItsEnd)
{
    WriteData("Musics/battle.ogg", SineOgg(22050, 1, 11025, 440.0f)); // half a second
    COGGPlayer* music = m_music->PlayMusic("Musics/battle.ogg", 31, true);
    COGGPlayer* once = m_music->PlayMusic("Musics/battle.ogg", 31, false);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(once, nullptr);
    // Both players share one loaded resource under the same name.
    EXPECT_EQ(music->GetMusic(), once->GetMusic()) << "one resource, two players";
    m_audio->Update(0.01f);
    EXPECT_NE(music->GetVoice(), -1);

    m_audio->FadeOutMusic(0.2f);
    // An update as long as the fade-out finishes it, and the looping music is paused and gives up
    // its voice.
    m_audio->Update(0.2f);
    EXPECT_EQ(music->GetState(), CAudioPlayer::STATE_PAUSED);
    EXPECT_EQ(music->GetVoice(), -1);
    // Both players report playing right after the fade-in starts.
    m_audio->FadeInMusic(0.2f);
    EXPECT_EQ(music->GetState(), CAudioPlayer::STATE_PLAYING);
    EXPECT_EQ(once->GetState(), CAudioPlayer::STATE_PLAYING);

    // Silenced, the non-looping half-second piece plays on by the clock alone, and two updates of
    // 0.3 s carry it past its end.
    once->SetVolume(0.0f);
    m_audio->Update(0.3f);
    m_audio->Update(0.3f);
    EXPECT_EQ(once->GetState(), CAudioPlayer::STATE_STOPPED);
    music->Release();
    once->Release();
    // Releasing both players unloads the shared resource.
    EXPECT_EQ(m_music->GetLoadedCount(), 0u);
}

TEST_F(MusicTest, PlayersLeftAtShutdownAreDetached)
{
    WriteData("Musics/Track4.ogg", SineOgg(22050, 1, 4410, 440.0f));
    int32_t sound = LoadSound("Sounds/tone.snd", 22050, 2205);
    COGGPlayer* player = m_music->PlayMusic("Musics/Track4.ogg", 31, true);
    CSoundEmitter* emitter = m_audio->GetContext()->CreateEmitter(sound, 1, 0);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(emitter, nullptr);
    // The fixture's load reference is given back, leaving the emitter to hold the sound.
    m_audio->GetSoundFXManager()->Release(sound);
    m_audio->Update(0.01f);
    // The manager is destroyed while the player and the emitter still exist. Both lose their
    // manager pointer, and the player is stopped.
    CAudioManager::Destroy();
    m_audio = nullptr;
    EXPECT_EQ(player->GetState(), CAudioPlayer::STATE_STOPPED);
    EXPECT_EQ(player->GetAudioManager(), nullptr);
    EXPECT_EQ(emitter->GetAudioManager(), nullptr);
    // Each object is released only after the manager is gone.
    player->Release(); // touches nothing that is gone
    emitter->Release();
}
