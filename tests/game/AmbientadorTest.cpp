// The music director: its track tables, cross-fades, play lists, the level's
// music events, and its life beside a world. Audio runs on OpenAL Soft's
// null device; players whose own volume is 0 play by the clock, so that
// positions and ends follow the updates exactly.

#include "audio/OGGPlayer.h"
#include "audio/SoundOGG.h"
#include "game/entities/EntityFactory.h"
#include "game/player/Ambientador.h"
#include "game/world/World.h"
#include "tests/audio/AudioTestSupport.h"

#include <cmath>
#include <memory>

using Audio::CAudioPlayer;
using Audio::COGGPlayer;

namespace
{
// Sample rate of the generated test tracks; a track's length in samples is seconds * kRate, so a
// 20 s track holds 441000 samples.
constexpr uint32_t kRate = 22050;

// Each test gets a fresh world and director on top of CAudioTest, which supplies m_audio, the data
// files and the audio device.
class AmbientadorTest : public CAudioTest
{
  protected:
    void SetUp() override
    {
        CAudioTest::SetUp();
        SettleStartFade();
        // The world is initialised with default services so that Attach and BroadcastEvent have a
        // live world to work with.
        m_world->Init(SWorldServices());
    }
    void TearDown() override
    {
        // Teardown runs in reverse of setup: the director's players are released first, then the
        // world goes, and CAudioTest's teardown comes last.
        m_director.Release();
        m_world.reset();
        CAudioTest::TearDown();
    }
    // A piece of the given length under the track's file name.
    void WriteTrack(int32_t id, float seconds)
    {
        // Writes a mono 220 Hz sine of size_t(seconds * kRate) samples; for example, 6 s gives
        // 132300 samples under the file name the director will look up for that id.
        WriteData(CAmbientador::GetTrackFile(id), SineOgg(kRate, 1, size_t(seconds * kRate), 220.0f));
    }
    // Prepares the tracks and silences their players: they then advance by
    // the clock alone.
    void PrepareSilent(const std::string& list)
    {
        m_director.PrepareList(list);
        // Every id is tried because GetPlayer returns null for tracks that were not prepared, and
        // those are skipped.
        for (int32_t id = 0; id < CAmbientador::kTrackCount; ++id)
            if (COGGPlayer* player = m_director.GetPlayer(id)) player->SetVolume(0.0f);
    }
    // Advances the audio manager and then the director by the same step, so fades and play
    // positions move together; 4.1 s at 0.05 gives 82 steps.
    void Run(float seconds, float step = 0.05f)
    {
        // Rounding keeps float division such as 2.0 / 0.05 from losing a step to truncation.
        const long steps = std::lround(seconds / step);
        for (long i = 0; i < steps; ++i)
        {
            m_audio->Update(step);
            m_director.Update(step);
        }
    }
    // Builds a world event by hand and returns whether the director acted on it, without going
    // through a world.
    bool Send(const std::string& name, const std::string& params = "")
    {
        SWorldEvent event;
        event.name = name;
        event.params = params;
        return m_director.OnWorldEvent(event);
    }
    // Both helpers dereference the player, so they are only used for tracks known to have one.
    float Factor(int32_t id) const { return m_director.GetPlayer(id)->GetFader().GetFactor(); }
    int State(int32_t id) const { return m_director.GetPlayer(id)->GetState(); }

    CEntityFactory m_factory;
    std::unique_ptr<CWorld> m_world = std::make_unique<CWorld>(&m_factory);
    CAmbientador m_director;
};
} // namespace

TEST(AmbientadorTracks, NamesEventsFilesAndFadeTimes)
{
    // One row per track: its id, list name (empty when the track has none), event name, music file
    // (null when it has none) and fade time in seconds.
    struct SRow
    {
        int32_t id;
        const char* listName;
        const char* event;
        const char* file;
        float fade;
    } rows[] = {
        {1, "", "PLAY_MAIN_THEME", nullptr, 4},
        {2, "S1", "PLAY_DEMO1", "Musics/Cor_Demo1.ogg", 4},
        {7, "S6", "PLAY_DEMO6", "Musics/Cor_Demo6.ogg", 4},
        {8, "WIND", "PLAY_WIND", "Musics/winds.ogg", 4},
        {9, "BATTLE", "PLAY_BATTLE_MUSIC", "Musics/battle.ogg", 1},
        {10, "T1", "PLAY_TRACK1", "Musics/Track4.ogg", 2},
        {14, "T5", "PLAY_TRACK5", "Musics/Track4.ogg", 2},
    };
    for (const SRow& row : rows)
    {
        // Track 1 has no list name, and "" maps to 0, so the name lookup is checked only for rows
        // that have one.
        if (*row.listName)
        {
            EXPECT_EQ(CAmbientador::GetTrackId(row.listName), row.id) << row.listName;
        }
        EXPECT_EQ(CAmbientador::GetEventTrack(row.event), row.id) << row.event;
        EXPECT_FLOAT_EQ(CAmbientador::GetFadeTime(row.id), row.fade) << row.id;
        if (row.file)
        {
            EXPECT_STREQ(CAmbientador::GetTrackFile(row.id), row.file);
        }
        else
        {
            EXPECT_EQ(CAmbientador::GetTrackFile(row.id), nullptr);
        }
    }
    // List names must match exactly: a wrong case, a leading space or an out-of-range number all
    // give 0.
    for (const char* unknown : {"", "S7", "s1", "T0", "MAIN", " S1"})
        EXPECT_EQ(CAmbientador::GetTrackId(unknown), 0) << unknown;
    for (const char* other : {"", "PLAY_LIST", "FADE_OUT_MUSIC", "PLAY_DEMO7", "PLAY_TRACK"})
        EXPECT_EQ(CAmbientador::GetEventTrack(other), 0) << other;
    // Ids outside the table fall back to the 4 s fade, and a negative id has no file.
    EXPECT_FLOAT_EQ(CAmbientador::GetFadeTime(0), 4.0f);
    EXPECT_FLOAT_EQ(CAmbientador::GetFadeTime(99), 4.0f);
    EXPECT_EQ(CAmbientador::GetTrackFile(-1), nullptr);
}

TEST_F(AmbientadorTest, TracksCrossFadeOverTheNewTracksTime)
{
    WriteTrack(2, 20);
    WriteTrack(9, 20);
    m_director.Init();
    m_director.SetTrack(2);
    COGGPlayer* demo = m_director.GetPlayer(2);
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(m_director.GetCurrentPlayer(), demo);
    EXPECT_EQ(demo->GetState(), CAudioPlayer::STATE_PLAYING);
    // A newly chosen track starts silent and fades in.
    EXPECT_FLOAT_EQ(Factor(2), 0.0f);
    Run(2.0f);
    // Track 2's fade takes 4 s, so after 2 s the factor is 2 / 4 = 0.5.
    EXPECT_NEAR(Factor(2), 2.0f / 4.0f, 1e-3f) << "fades in over 4 s";
    Run(2.0f);
    EXPECT_NEAR(Factor(2), 1.0f, 1e-5f);

    // Battle music takes 1 s both ways.
    m_director.SetTrack(9);
    // The fade time belongs to the incoming track: battle music's 1 s applies to both the fade-out
    // of track 2 and the fade-in of track 9, so after 0.5 s both stand at 0.5.
    EXPECT_EQ(m_director.GetCurrentTrack(), 9);
    Run(0.5f);
    EXPECT_NEAR(Factor(2), 0.5f, 1e-3f);
    EXPECT_NEAR(Factor(9), 0.5f, 1e-3f);
    // 0.5 s + 0.6 s passes the 1 s fade, so track 2 has reached zero and been stopped.
    Run(0.6f);
    EXPECT_EQ(State(2), CAudioPlayer::STATE_STOPPED);
    EXPECT_FLOAT_EQ(Factor(9), 1.0f);
    EXPECT_EQ(State(9), CAudioPlayer::STATE_PLAYING);

    // The main theme has no player: choosing it only fades out.
    m_director.SetTrack(1);
    // Track 1 becomes current with no player; track 9 still fades out over track 1's 4 s, which
    // the 4.1 s run covers.
    EXPECT_EQ(m_director.GetCurrentPlayer(), nullptr);
    EXPECT_EQ(m_director.GetPlayer(1), nullptr);
    Run(4.1f);
    EXPECT_EQ(State(9), CAudioPlayer::STATE_STOPPED);
}

TEST_F(AmbientadorTest, ATrackChosenAgainWhileFadingOutComesBack)
{
    WriteTrack(2, 30);
    WriteTrack(3, 30);
    m_director.SetTrack(2);
    Run(4.0f);
    m_director.SetTrack(3);
    Run(1.0f);
    // Track 3's fade lasts 4 s, so one second in, track 2 has come down to 1 - 1/4 = 0.75.
    ASSERT_NEAR(Factor(2), 0.75f, 1e-3f);
    m_director.SetTrack(2);
    // Choosing track 2 again turns its fade back up from 0.75 instead of restarting it. The 6 s
    // run covers both its return to full and track 3's 4 s fade-out.
    Run(6.0f);
    EXPECT_EQ(State(2), CAudioPlayer::STATE_PLAYING) << "not stopped by the fade it had begun";
    EXPECT_FLOAT_EQ(Factor(2), 1.0f);
    EXPECT_EQ(State(3), CAudioPlayer::STATE_STOPPED);
}

TEST_F(AmbientadorTest, MissingMusicLeavesTheTrackWithoutAPlayer)
{
    WriteTrack(2, 20);
    m_director.SetTrack(2);
    Run(4.0f);
    // A track whose file is missing still becomes current, with a null player, and the previous
    // track fades out as usual.
    m_director.SetTrack(8); // Musics/winds.ogg was never written
    EXPECT_EQ(m_director.GetPlayer(8), nullptr);
    EXPECT_EQ(m_director.GetCurrentPlayer(), nullptr);
    EXPECT_EQ(m_director.GetCurrentTrack(), 8);
    Run(4.1f);
    EXPECT_EQ(State(2), CAudioPlayer::STATE_STOPPED);
    // The five T tracks share one file and have a player each.
    WriteTrack(10, 10);
    // The T tracks all use Track4.ogg, so writing track 10's file serves T1, T2 and T5. Each named
    // track gets its own player, while tracks 10 and 14 share one music object.
    m_director.PrepareList("T1,T2,T5");
    ASSERT_NE(m_director.GetPlayer(10), nullptr);
    EXPECT_NE(m_director.GetPlayer(10), m_director.GetPlayer(11));
    EXPECT_EQ(m_director.GetPlayer(10)->GetMusic(), m_director.GetPlayer(14)->GetMusic());
    EXPECT_EQ(m_director.GetPlayer(12), nullptr) << "only the named tracks are prepared";
    EXPECT_EQ(State(11), CAudioPlayer::STATE_STOPPED) << "prepared, not playing";
}

TEST_F(AmbientadorTest, SingleTrackEventsAndFadeOut)
{
    WriteTrack(2, 20);
    WriteTrack(3, 20);
    WriteTrack(9, 20);
    EXPECT_TRUE(Send("PLAY_DEMO1"));
    EXPECT_EQ(m_director.GetCurrentTrack(), 2);
    // Asking for the track already playing returns false and leaves its fade as it was.
    EXPECT_FALSE(Send("PLAY_DEMO1")) << "the current track is not started again";
    Run(1.0f);
    // One second into track 2's 4 s fade-in gives 0.25.
    EXPECT_NEAR(Factor(2), 0.25f, 1e-3f) << "the fade-in was left alone";
    EXPECT_TRUE(Send("PLAY_BATTLE_MUSIC"));
    EXPECT_EQ(m_director.GetCurrentTrack(), 9);
    EXPECT_TRUE(Send("PLAY_DEMO2"));
    EXPECT_EQ(m_director.GetCurrentTrack(), 3);
    // Unknown event names and events meant for other systems are not handled and return false.
    EXPECT_FALSE(Send("SOMETHING_ELSE"));
    EXPECT_FALSE(Send("REM_ENTITY"));

    EXPECT_TRUE(Send("FADE_OUT_MUSIC"));
    // A fade-out leaves no current player, and the old track stops once the 4 s fade ends.
    EXPECT_EQ(m_director.GetCurrentPlayer(), nullptr);
    Run(4.1f);
    EXPECT_EQ(State(3), CAudioPlayer::STATE_STOPPED);
    // After a fade-out the same track can be asked for again.
    EXPECT_TRUE(Send("PLAY_DEMO2"));
    // After the fade-out the current track is no longer 3, so PLAY_DEMO2 starts it again at once.
    EXPECT_EQ(State(3), CAudioPlayer::STATE_PLAYING);
}

TEST_F(AmbientadorTest, PlayListKeepsOnlyNamedTracksInOrder)
{
    for (int32_t id : {2, 3, 10})
        WriteTrack(id, 20);
    PrepareSilent("S1,S2,T1,T2"); // positions by the clock
    // Empty entries and unknown names are dropped, order and duplicates are kept:
    // ",S1,,T2,BOGUS,S2" traces to S1=2, T2=11, S2=3. A list with no valid entry is empty.
    struct SCase
    {
        const char* params;
        std::vector<int32_t> list;
    } cases[] = {
        {",S1,,T2,BOGUS,S2", {2, 11, 3}},
        {"T1", {10}},
        {"S2,S2", {3, 3}},
        {",,", {}},
        {"", {}},
    };
    for (const SCase& c : cases)
    {
        m_director.PrepareList(c.params);
        EXPECT_EQ(m_director.GetList(), c.list) << c.params;
    }
    // Silence first, so the list below starts from nothing playing.
    m_director.StopAll();
    EXPECT_TRUE(Send("PLAY_LIST", ",S1,,T2,BOGUS,S2"));
    EXPECT_EQ(m_director.GetList(), (std::vector<int32_t>{2, 11, 3}));
    // A non-empty PLAY_LIST starts the list at position 0 and makes its first entry current.
    EXPECT_TRUE(m_director.IsListRunning());
    EXPECT_EQ(m_director.GetListPosition(), 0);
    EXPECT_EQ(m_director.GetCurrentTrack(), 2);
    Run(4.0f);
    ASSERT_NEAR(Factor(2), 1.0f, 1e-5f);

    // A list that starts with the entry playing just goes on with it.
    EXPECT_TRUE(Send("PLAY_LIST", "S1,S2"));
    // The list's first entry is already current, so the player keeps its target of 1 and its play
    // position instead of restarting.
    EXPECT_EQ(m_director.GetList(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(m_director.GetCurrentTrack(), 2);
    EXPECT_FLOAT_EQ(m_director.GetPlayer(2)->GetFader().GetTarget(), 1.0f) << "no fade";
    const uint32_t position = m_director.GetPlayer(2)->GetPlayPosition();
    EXPECT_GT(position, 0u) << "not restarted";

    // Another first entry: the music playing fades out over 1 s.
    EXPECT_TRUE(Send("PLAY_LIST", "T1,S1"));
    // A new first entry becomes current at once. After 1.05 s, track 2 is stopped and T1 is at
    // about 1.05 / 2 ≈ 0.53, within the 0.03 allowed around 0.5.
    EXPECT_EQ(m_director.GetCurrentTrack(), 10);
    Run(1.05f);
    EXPECT_EQ(State(2), CAudioPlayer::STATE_STOPPED);
    EXPECT_NEAR(Factor(10), 0.5f, 0.03f) << "T1 fades in over its 2 s";

    // A single-track event stops the list; an empty list changes nothing.
    EXPECT_TRUE(Send("PLAY_DEMO2"));
    // A single-track event ends list mode.
    EXPECT_FALSE(m_director.IsListRunning());
    // ",," parses to an empty list; the event still reports it was handled, but the current track
    // stays 3.
    EXPECT_TRUE(Send("PLAY_LIST", ",,"));
    EXPECT_EQ(m_director.GetCurrentTrack(), 3);
}

TEST_F(AmbientadorTest, ListPlaysInOrderAndWrapsFourSecondsBeforeEachEnd)
{
    // Each track comes round again only after its fade-out has ended.
    WriteTrack(2, 6);
    WriteTrack(3, 9);
    WriteTrack(4, 5);
    PrepareSilent("S1,S2,S3");
    m_director.StartListAt(0);
    // The first entry and time 0 are recorded; each later change of current track adds the new
    // track and the time it switched.
    std::vector<int32_t> order{m_director.GetCurrentTrack()};
    std::vector<float> switchedAt{0};
    const float step = 0.05f;
    float t = 0;
    // Stops once the list has wrapped back to its first entry (four switches) or after 30 s of
    // simulated time.
    while (order.size() < 4 && t < 30)
    {
        Run(step, step);
        t += step;
        if (m_director.GetCurrentTrack() != order.back())
        {
            order.push_back(m_director.GetCurrentTrack());
            switchedAt.push_back(t);
        }
    }
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 4, 2}));
    // Each moves on when less than 4 s of it are left.
    const float lengths[] = {6, 9, 5};
    for (size_t i = 0; i + 1 < switchedAt.size(); ++i)
        EXPECT_NEAR(switchedAt[i + 1] - switchedAt[i], lengths[i] - CAmbientador::kListLead, 2 * step) << i;
    // Out-of-range starts are ignored.
    m_director.StartListAt(3);
    // With three entries, 3 and -1 are out of range, so the current track and the position stay as
    // they were; position 0 reflects the wrap to the first entry.
    m_director.StartListAt(-1);
    EXPECT_EQ(m_director.GetCurrentTrack(), order.back());
    EXPECT_EQ(m_director.GetListPosition(), 0);
}

TEST_F(AmbientadorTest, AOneTrackListStartsAgainEachTimeItEnds)
{
    WriteTrack(2, 5);
    PrepareSilent("S1");
    m_director.StartListAt(0);
    COGGPlayer* player = m_director.GetPlayer(2);
    int restarts = 0;
    uint32_t last = 0;
    for (int i = 0; i < 260; ++i) // 13 s
    {
        Run(0.05f, 0.05f);
        // With one entry, the list never hands over to another player.
        ASSERT_EQ(m_director.GetCurrentPlayer(), player);
        // A restart shows up as the play position going backwards; over 13 s of a 5 s track, the
        // test expects two of them.
        if (player->GetPlayPosition() < last) ++restarts;
        last = player->GetPlayPosition();
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(player->GetState(), CAudioPlayer::STATE_PLAYING);
}

TEST_F(AmbientadorTest, StopAllSilencesEverythingAndStopsTheList)
{
    WriteTrack(2, 6);
    WriteTrack(3, 6);
    PrepareSilent("S1,S2");
    m_director.StartListAt(0);
    Run(1.0f);
    m_director.StopAll();
    // StopAll clears the current track to 0 and the current player, and ends list mode.
    EXPECT_EQ(m_director.GetCurrentTrack(), 0);
    EXPECT_EQ(m_director.GetCurrentPlayer(), nullptr);
    Run(5.0f);
    EXPECT_EQ(State(2), CAudioPlayer::STATE_STOPPED);
    // Five seconds is past track 2's early hand-over point, yet track 3 never started, so the list
    // stopped advancing.
    EXPECT_EQ(State(3), CAudioPlayer::STATE_STOPPED) << "the list did not move on";
}

TEST_F(AmbientadorTest, EventsReachItThroughTheWorldUntilDetached)
{
    WriteTrack(2, 20);
    WriteTrack(3, 20);
    m_director.Attach(m_world.get());
    // Attach registers the director in the world's game hooks, so events broadcast by the world
    // reach OnWorldEvent.
    EXPECT_EQ(m_world->GetGameHooks().music, &m_director);
    SWorldEvent event;
    event.name = "PLAY_DEMO1";
    m_world->BroadcastEvent(event);
    EXPECT_EQ(m_director.GetCurrentTrack(), 2);
    // A trigger prepares its list through the hooks.
    m_world->GetGameHooks().music->PrepareList("S2");
    // Code that holds only the world can prepare lists through the hooks' music pointer.
    EXPECT_NE(m_director.GetPlayer(3), nullptr);

    m_director.Detach();
    // A second Detach must do nothing; the first one already cleared both the director's world and
    // the world's hook.
    m_director.Detach();
    EXPECT_EQ(m_director.GetWorld(), nullptr);
    EXPECT_EQ(m_world->GetGameHooks().music, nullptr) << "the world keeps no pointer to it";
    event.name = "PLAY_DEMO2";
    m_world->BroadcastEvent(event);
    // Once detached, broadcasts no longer change the track.
    EXPECT_EQ(m_director.GetCurrentTrack(), 2);

    // Attached to a world that shuts down and is deleted after the detach.
    m_director.Attach(m_world.get());
    // The world is shut down before Detach and deleted after it; the director must keep working
    // with no world at all.
    m_world->Shutdown();
    m_director.Detach();
    m_director.Detach();
    m_world.reset();
    m_director.SetTrack(3);
    Run(1.0f);
    m_director.StopAll();
    EXPECT_EQ(m_director.GetWorld(), nullptr);
}

TEST_F(AmbientadorTest, WithoutAudioNothingPlaysAndNothingFails)
{
    WriteTrack(2, 5);
    // The audio manager is destroyed and the fixture's pointer cleared, so no player can be
    // created and Run must not be called.
    Audio::CAudioManager::Destroy();
    m_audio = nullptr;
    m_director.Init();
    // Events are still accepted and the track is recorded, but there is no player to play it.
    EXPECT_TRUE(Send("PLAY_DEMO1"));
    EXPECT_EQ(m_director.GetCurrentPlayer(), nullptr);
    EXPECT_TRUE(Send("PLAY_LIST", "S1,S2"));
    m_director.Update(0.1f);
    m_director.StopAll();
    m_director.Release();
}
