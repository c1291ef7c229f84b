// Music heard through OpenAL Soft's wave backend, which records the mixed
// output to a file. The backend mixes in real time, so these tests run the
// audio update the way the frame loop does until the player reaches the state
// under test (with a generous deadline), then examine the recording. Nothing
// is asserted about how long anything took.

#include "audio/OGGPlayer.h"
#include "audio/SoundOGG.h"
#include "core/filesystem/FileSystem.h"
#include "tests/audio/AudioTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

using namespace Audio;

namespace
{
constexpr uint32_t kRate = 22050;

class MusicRecordingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_recording = m_dir / "out.wav";
        WriteTestFile(m_dir / "alsoft.conf", "[general]\n"
                                             "drivers = wave\n"
                                             "frequency = 22050\n"
                                             "channels = stereo\n"
                                             "sample-type = int16\n"
                                             "dither = false\n"
                                             "output-limiter = false\n"
                                             "hrtf = false\n"
                                             "[wave]\n"
                                             "file = " +
                                                 m_recording + "\n");
        // OpenAL reads its configuration once per process; ctest runs every
        // test in a process of its own.
        if (WasOpenALStarted())
            GTEST_SKIP() << "OpenAL was already started in this process: run this test on its own";
        NoteOpenALStarted();
        setenv("ALSOFT_CONF", (m_dir / "alsoft.conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        ASSERT_NE(CFileSystem::Create({m_dir.Path(), "", true}), nullptr);
        m_audio = CAudioManager::Create(1.0f, 1.0f, 1.0f);
        ASSERT_NE(m_audio, nullptr);
        ASSERT_STREQ(m_audio->GetDeviceName(), "Wave File Writer");
        m_audio->Update(1.0f); // past the start-up fade
    }

    void TearDown() override
    {
        CAudioManager::Destroy();
        CFileSystem::Destroy();
    }

    // Runs frames until done () or the deadline; false on the deadline.
    template <class Done> bool RunUntil(Done done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            m_audio->Update(0.004f);
        }
        return true;
    }

    // The left channel of the recording (closed once the device is).
    std::vector<int16_t> ReadRecording()
    {
        CAudioManager::Destroy();
        m_audio = nullptr;
        std::string file = ReadTestFile(m_recording);
        std::vector<int16_t> left;
        int channels = 0, bits = 0;
        for (size_t at = 12; at + 8 <= file.size();)
        {
            uint32_t size;
            std::memcpy(&size, file.data() + at + 4, 4);
            std::string_view id(file.data() + at, 4);
            if (id == "fmt " && at + 24 <= file.size())
            {
                channels = uint8_t(file[at + 10]);
                bits = uint8_t(file[at + 22]);
            }
            if (id == "data")
            {
                EXPECT_EQ(channels, 2);
                EXPECT_EQ(bits, 16);
                size_t end = std::min(file.size(), at + 8 + size_t(size));
                for (size_t i = at + 8; i + 4 <= end && channels == 2 && bits == 16; i += 4)
                {
                    int16_t s;
                    std::memcpy(&s, file.data() + i, 2);
                    left.push_back(s);
                }
                break;
            }
            at += 8 + size + (size & 1);
        }
        return left;
    }

    CTempDir m_dir;
    std::string m_recording;
    CAudioManager* m_audio = nullptr;
};

struct SAudible
{
    size_t first = 0, last = 0; // first and last loud sample
    size_t longestQuiet = 0;    // longest run of near-silence between them
};

SAudible Measure(const std::vector<int16_t>& samples)
{
    SAudible a;
    const int loud = 1000, quiet = 40;
    size_t i = 0;
    while (i < samples.size() && std::abs(samples[i]) < loud)
        ++i;
    a.first = i;
    size_t j = samples.size();
    while (j > a.first && std::abs(samples[j - 1]) < loud)
        --j;
    a.last = j;
    size_t run = 0;
    for (size_t k = a.first; k < a.last; ++k)
    {
        run = std::abs(samples[k]) < quiet ? run + 1 : 0;
        a.longestQuiet = std::max(a.longestQuiet, run);
    }
    return a;
}
} // namespace

TEST_F(MusicRecordingTest, ALoopingPiecePlaysOnAcrossItsEndWithoutAGap)
{
    // 0.45 s of a 440 Hz tone: a whole number of cycles, so the loop is seamless.
    const size_t length = kRate * 45 / 100;
    WriteTestFile(m_dir / "Musics/loop.ogg", SineOgg(kRate, 1, length, 440.0f));
    COGGPlayer* player = m_audio->GetMusicManager()->PlayMusic("Musics/loop.ogg", 31, true);
    ASSERT_NE(player, nullptr);
    int wraps = 0;
    uint32_t last = 0;
    ASSERT_TRUE(RunUntil(
        [&]
        {
            uint32_t position = player->GetVoicePosition();
            wraps += position < last;
            last = position;
            return wraps >= 3;
        }));
    EXPECT_EQ(player->GetState(), CAudioPlayer::STATE_PLAYING);
    player->Release();

    SAudible heard = Measure(ReadRecording());
    ASSERT_GT(heard.last, heard.first);
    EXPECT_GT(heard.last - heard.first, 2 * length) << "it played through the loop point more than once";
    EXPECT_LT(heard.longestQuiet, 30u) << "a gap of " << heard.longestQuiet << " samples";
}

TEST_F(MusicRecordingTest, APieceStopsWhenItsLastBufferHasPlayed)
{
    const size_t length = kRate / 2;
    WriteTestFile(m_dir / "Musics/once.ogg", SineOgg(kRate, 1, length, 440.0f));
    COGGPlayer* player = m_audio->GetMusicManager()->PlayMusic("Musics/once.ogg", 31, false);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(RunUntil([&] { return player->IsEndOfStream(); }));
    EXPECT_EQ(player->GetState(), CAudioPlayer::STATE_PLAYING) << "decoding is done, the buffers still play";
    ASSERT_TRUE(RunUntil([&] { return player->GetState() == CAudioPlayer::STATE_STOPPED; }));
    EXPECT_EQ(player->GetVoice(), -1);
    EXPECT_EQ(m_audio->GetUsedVoiceCount(), 0);
    player->Release();

    SAudible heard = Measure(ReadRecording());
    ASSERT_GT(heard.last, heard.first);
    size_t span = heard.last - heard.first;
    EXPECT_GT(span, length - kRate / 50) << "the tail was cut";
    EXPECT_LT(span, length + kRate / 50) << "it played on past its end";
    EXPECT_LT(heard.longestQuiet, 30u);
}
