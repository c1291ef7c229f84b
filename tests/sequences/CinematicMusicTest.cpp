// Music segments on the null audio device: their length, their volume fades
// and their players' states.

#include "audio/OGGPlayer.h"
#include "sequences/Cinematic.h"
#include "sequences/CinematicMusic.h"
#include "tests/audio/AudioTestSupport.h"

#include <string>

using namespace CinematicFormat;

namespace
{
class CinematicMusic : public CAudioTest
{
  protected:
    // Audio fixture that writes two sine-wave OGG pieces before each test; length is samples over
    // rate, so 22050 × 3 / 2 samples at 22050 Hz is 1.5 s and 22050 × 3 is 3 s.
    void SetUp() override
    {
        CAudioTest::SetUp();
        ASSERT_NE(m_audio, nullptr);
        SettleStartFade();
        // 1.5 s and 3 s pieces.
        WriteData("Musics/Short.ogg", SineOgg(22050, 1, 22050 * 3 / 2, 330.0f));
        WriteData("Musics/Long.ogg", SineOgg(22050, 2, 22050 * 3, 220.0f));
    }
    // Reads a film from the given text under a fixed name and returns only whether the reader
    // accepted it, so callers assert on it.
    bool Load(CCinematic& film, const std::string& text)
    {
        return film.LoadFromMemory("Music.cin", text.data(), text.size());
    }
};
} // namespace

TEST_F(CinematicMusic, APieceWithoutDurationLastsItsOwnLength)
{
    CCinematic film;
    ASSERT_TRUE(Load(film, "*MUSICS { { *MUSIC \"Musics/Short.ogg\" } { *MUSIC \"Musics/Long.ogg\" } "
                           "{ *MUSIC \"Musics/Short.ogg\" *DURATION 0.25 } { *MUSIC \"Musics/Missing.ogg\" } }"));
    ASSERT_EQ(film.GetSegmentCount(KIND_MUSIC), 4u);
    const CCinematicSegment* first = film.GetSegment(KIND_MUSIC, 0);
    const CCinematicSegment* second = film.GetSegment(KIND_MUSIC, 1);
    EXPECT_FLOAT_EQ(first->GetDuration(), 1.5f);
    EXPECT_FLOAT_EQ(second->GetStartTime(), 1.5f);
    EXPECT_FLOAT_EQ(second->GetDuration(), 3.0f);
    EXPECT_FLOAT_EQ(film.GetSegment(KIND_MUSIC, 2)->GetDuration(), 0.25f) << "DURATION wins over the piece";
    const auto* missing = static_cast<const CCinematicMusic*>(film.GetSegment(KIND_MUSIC, 3));
    EXPECT_EQ(missing->GetPlayer(), nullptr);
    EXPECT_FLOAT_EQ(missing->GetDuration(), kDefaultDuration) << "no piece: silent for the default length";
    // Untimed pieces follow one another: 0 to 1.5, 1.5 to 4.5, then 4.5 to 4.75 for the shortened
    // piece, then the missing piece from 4.75 for the default length, which is where the film
    // ends.
    EXPECT_FLOAT_EQ(film.GetDuration(), 4.75f + kDefaultDuration);
}

TEST_F(CinematicMusic, VolumeFollowsTheFadesAndPlayersFollowTheTimeline)
{
    CCinematic film;
    // START_FADE REPLACE keeps the film itself at full alpha from the first update, so the fade
    // measured below is the music segment's own.
    ASSERT_TRUE(Load(film, "*START_FADE REPLACE *MUSICS { { *MUSIC \"Musics/Long.ogg\" *VOLUME 0.5 } }"));
    auto* music = static_cast<CCinematicMusic*>(film.GetSegment(KIND_MUSIC, 0));
    Audio::COGGPlayer* player = music->GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetState(), Audio::CAudioPlayer::STATE_STOPPED) << "stopped until its time comes";
    EXPECT_TRUE(player->IsValid()) << "stopped, not closed";
    film.Update(0.125f);
    EXPECT_EQ(player->GetState(), Audio::CAudioPlayer::STATE_PLAYING);
    // 0.125 s into the segment's fade in gives alpha 0.25, a half-second fade, and the player's
    // volume is that alpha times the piece's VOLUME of 0.5.
    EXPECT_FLOAT_EQ(music->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(player->GetVolume(), 0.25f * 0.5f) << "the fade in is a volume fade";
    for (int i = 0; i < 4; ++i)
        film.Update(0.125f);
    // After 0.625 s the fade in is over and the volume rests at the full VOLUME of 0.5.
    EXPECT_FLOAT_EQ(player->GetVolume(), 0.5f);

    // Pausing the film pauses its players on the next update, and resuming plays them again.
    film.Pause();
    film.Update(0.125f);
    EXPECT_EQ(player->GetState(), Audio::CAudioPlayer::STATE_PAUSED);
    film.Resume();
    film.Update(0.125f);
    EXPECT_EQ(player->GetState(), Audio::CAudioPlayer::STATE_PLAYING);

    // The last half second fades out, then the player stops with its segment.
    for (int i = 0; i < 64 && film.GetElapsed() < 2.75f; ++i)
        film.Update(0.125f);
    // By 2.75 s the 3 s piece is in its last half second, so its volume is below the steady 0.5;
    // both loops stop after 64 steps, so a clock that never gets there fails the test instead of
    // hanging it.
    EXPECT_LT(player->GetVolume(), 0.5f);
    for (int i = 0; i < 64 && !film.IsFinished(); ++i)
        film.Update(0.125f);
    EXPECT_TRUE(film.IsFinished());
    EXPECT_EQ(player->GetState(), Audio::CAudioPlayer::STATE_STOPPED);
    EXPECT_TRUE(film.GetActive(KIND_MUSIC).empty());
}

// With a film DURATION of 1 the film ends while the 3 s piece is still within its own length: the
// segment is not finished, yet the film stops its player and drops it from the active list.
TEST_F(CinematicMusic, AFilmShorterThanItsMusicStopsItAtItsEnd)
{
    CCinematic film;
    ASSERT_TRUE(Load(film, "*DURATION 1 *MUSICS { { *MUSIC \"Musics/Long.ogg\" } }"));
    auto* music = static_cast<CCinematicMusic*>(film.GetSegment(KIND_MUSIC, 0));
    ASSERT_NE(music->GetPlayer(), nullptr);
    film.Update(0.5f);
    EXPECT_EQ(music->GetPlayer()->GetState(), Audio::CAudioPlayer::STATE_PLAYING);
    film.Update(0.5f);
    EXPECT_TRUE(film.IsFinished());
    EXPECT_FALSE(music->IsFinished());
    EXPECT_EQ(music->GetPlayer()->GetState(), Audio::CAudioPlayer::STATE_STOPPED);
    EXPECT_TRUE(film.GetActive(KIND_MUSIC).empty());
}
