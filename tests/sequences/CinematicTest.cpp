// The film player without a screen: the reader's keys and defaults, the
// timeline, fades, key frames, priorities and the fitting of the canvas.

#include "core/cinematic/CinematicFormat.h"
#include "sequences/Cinematic.h"
#include "sequences/CinematicImage.h"
#include "sequences/CinematicText.h"
#include "ui/GUIManager.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace CinematicFormat;

namespace
{
// Loads a film from text under a fixed name and passes on whether the reader accepted it.
bool LoadFilm(CCinematic& film, const std::string& text)
{
    return film.LoadFromMemory("Test.cin", text.data(), text.size());
}

// Advances a film in equal steps (exact binary fractions keep sums exact).
void Advance(CCinematic& film, float seconds, float step = 0.125f)
{
    // Runs until the summed steps reach seconds, so Advance(film, 1.0f) makes eight updates of
    // 0.125 s; a length that is not a multiple of the step overshoots by up to one step.
    for (float t = 0.0f; t < seconds; t += step)
        film.Update(step);
}
} // namespace

TEST(CinematicTimeline, SegmentsWithoutTimeFollowTheirListAndTheFilmLastsToTheLatestEnd)
{
    struct SCase
    {
        const char* name;
        const char* text;
        float starts[3];
        float duration;
    };
    // An untimed segment starts at the latest end seen so far, not at the previous segment's end:
    // in the fourth case the second image ends at 2, but the third still starts at 10, the first
    // image's end. The film lasts to the latest end in any list unless the root DURATION is given,
    // as in the last case, where 3 beats 9.
    const SCase cases[] = {
        {"images only", "*IMAGES { { *DURATION 2 } { *DURATION 3 } { *DURATION 4 } }", {0, 2, 5}, 9},
        {"a text ends later",
         "*IMAGES { { *DURATION 2 } { *DURATION 3 } { *DURATION 4 } } *TEXTS { { *TIME 8 *DURATION 4 } }",
         {0, 2, 5},
         12},
        {"a timed segment moves the next default",
         "*IMAGES { { *DURATION 2 } { *TIME 4 *DURATION 1 } { *DURATION 4 } }",
         {0, 4, 5},
         9},
        {"an early long one still counts",
         "*IMAGES { { *DURATION 10 } { *TIME 1 *DURATION 1 } { } }",
         {0, 1, 10},
         15},
        {"the root DURATION wins", "*DURATION 3 *IMAGES { { *DURATION 2 } { *DURATION 3 } { *DURATION 4 } }",
         {0, 2, 5},
         3},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCinematic film;
        ASSERT_TRUE(LoadFilm(film, c.text));
        ASSERT_EQ(film.GetSegmentCount(KIND_IMAGE), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(film.GetSegment(KIND_IMAGE, i)->GetStartTime(), c.starts[i]) << i;
        EXPECT_FLOAT_EQ(film.GetDuration(), c.duration);
    }
}

TEST(CinematicTimeline, SegmentsStartAndStopOnTheFilmsClock)
{
    CCinematic film;
    ASSERT_TRUE(LoadFilm(film, "*IMAGES { { *DURATION 2 } { *DURATION 3 } { *DURATION 4 } }"));
    // Nothing has started before the first update; Update(0) starts the segment whose time is 0.
    EXPECT_EQ(film.GetLastStarted(KIND_IMAGE), -1);
    film.Update(0.0f);
    ASSERT_EQ(film.GetActive(KIND_IMAGE).size(), 1u);
    EXPECT_EQ(film.GetActive(KIND_IMAGE)[0], film.GetSegment(KIND_IMAGE, 0));
    // At 2 s the first image's end and the second's start coincide; the list then holds only the
    // second, with its own clock at zero.
    Advance(film, 2.0f);
    ASSERT_EQ(film.GetActive(KIND_IMAGE).size(), 1u) << "the first has stopped as the second starts";
    EXPECT_EQ(film.GetActive(KIND_IMAGE)[0], film.GetSegment(KIND_IMAGE, 1));
    EXPECT_FLOAT_EQ(film.GetSegment(KIND_IMAGE, 1)->GetElapsed(), 0.0f);
    Advance(film, 1.0f);
    EXPECT_FLOAT_EQ(film.GetSegment(KIND_IMAGE, 1)->GetElapsed(), 1.0f) << "a child runs on the parent's clock";
    Advance(film, 6.0f);
    EXPECT_TRUE(film.IsFinished());
    // 2 + 3 + 4 = 9 s: the film is finished exactly at the end of its last image.
    EXPECT_FLOAT_EQ(film.GetElapsed(), 9.0f);

    // Reset rewinds the clock and empties the active lists, so no segment counts as started.
    film.Reset();
    EXPECT_FALSE(film.IsFinished());
    EXPECT_EQ(film.GetLastStarted(KIND_IMAGE), -1);
    EXPECT_TRUE(film.GetActive(KIND_IMAGE).empty());
}

TEST(CinematicTimeline, DecreasingStartTimesRefuseTheFileButKeepWhatWasRead)
{
    CCinematic film;
    // The texts' TIME 3 then TIME 1 go backwards. Load returns false and IsLoaded stays false, but
    // the image and both texts already read are kept, the music list after them is never read, and
    // the duration is not taken from the refused lists.
    EXPECT_FALSE(LoadFilm(film, "*IMAGES { { *DURATION 1 } } *TEXTS { { *TIME 3 } { *TIME 1 } } "
                                "*MUSICS { { *MUSIC \"Musics/A.ogg\" } }"));
    EXPECT_FALSE(film.IsLoaded());
    EXPECT_EQ(film.GetSegmentCount(KIND_IMAGE), 1u);
    EXPECT_EQ(film.GetSegmentCount(KIND_TEXT), 2u);
    EXPECT_EQ(film.GetSegmentCount(KIND_MUSIC), 0u) << "reading stops at the failing list";
    EXPECT_FLOAT_EQ(film.GetDuration(), kDefaultDuration) << "no duration taken from refused lists";
    Advance(film, 1.0f);
    EXPECT_FALSE(film.IsFinished()) << "a refused film still plays";
}

TEST(CinematicTimeline, AFilmThatCannotBeReadIsOverAtOnce)
{
    CCinematic film;
    ASSERT_TRUE(LoadFilm(film, "*DURATION 4 *IMAGES { { } }"));
    // A failed Load from a path clears the film first: its duration is 0, it has no segments, and
    // it is finished at once and after further updates.
    EXPECT_FALSE(film.Load("Cinematics/Missing.cin")) << "no file system, no file";
    EXPECT_FLOAT_EQ(film.GetDuration(), 0.0f);
    EXPECT_TRUE(film.IsFinished());
    EXPECT_EQ(film.GetSegmentCount(KIND_IMAGE), 0u) << "the earlier content is gone";
    film.Update(0.0f);
    film.Update(0.016f);
    EXPECT_TRUE(film.IsFinished());

    CCinematic empty;
    // An empty text is accepted, and a film with no segments and no DURATION is finished from the
    // start.
    EXPECT_TRUE(LoadFilm(empty, ""));
    EXPECT_TRUE(empty.IsFinished()) << "nothing listed: nothing to wait for";
}

TEST(CinematicFades, FadeWordsAndLengths)
{
    struct SCase
    {
        const char* word;
        int32_t fade;
    };
    // Only the exact upper-case word FADE selects a fade; other case, a trailing space and an
    // empty word all read as REPLACE.
    const SCase cases[] = {{"FADE", FADE_FADE}, {"REPLACE", FADE_REPLACE}, {"Fade", FADE_REPLACE},
                           {"fade", FADE_REPLACE}, {"", FADE_REPLACE}, {"FADE ", FADE_REPLACE}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FadeFromWord(c.word), c.fade);
        CCinematic film;
        ASSERT_TRUE(LoadFilm(film, std::string("*DURATION 2 *START_FADE \"") + c.word + "\""));
        film.Update(0.125f);
        // With a fade, 0.25 after 0.125 s means a half-second fade, the default length checked at
        // the end of this test; a cut is at 1 at once.
        if (c.fade == FADE_REPLACE)
            EXPECT_FLOAT_EQ(film.GetAlpha(), 1.0f) << "a cut shows the film at once";
        else
            EXPECT_FLOAT_EQ(film.GetAlpha(), 0.25f);
    }
    CCinematic defaults;
    ASSERT_TRUE(LoadFilm(defaults, "*DURATION 2"));
    EXPECT_EQ(defaults.GetStartFade(), FADE_FADE);
    EXPECT_EQ(defaults.GetEndFade(), FADE_FADE);
    EXPECT_FLOAT_EQ(defaults.GetStartFadeDuration(), kDefaultFadeDuration);
    EXPECT_FLOAT_EQ(defaults.GetEndFadeDuration(), kDefaultFadeDuration);
}

TEST(CinematicFades, HalfSecondFadesInAndOut)
{
    CCinematic film;
    ASSERT_TRUE(LoadFilm(film, "*DURATION 3 *IMAGES { { *TIME 1 *DURATION 2 *START_FADE_DURATION 0.5 "
                               "*END_FADE_DURATION 0.5 *START_FADE FADE *END_FADE FADE } }"));
    // The film itself fades in over its first half second.
    Advance(film, 0.25f);
    // The film's own fade in: a quarter second of its half second gives 0.5, and at 0.5 s it is
    // opaque and steady.
    EXPECT_FLOAT_EQ(film.GetAlpha(), 0.5f);
    Advance(film, 0.25f);
    EXPECT_FLOAT_EQ(film.GetAlpha(), 1.0f);
    EXPECT_EQ(film.GetFadeState(), CCinematicSegment::FADE_STATE_STEADY);

    Advance(film, 0.5f); // 1 s: the image starts
    CCinematicSegment* image = film.GetSegment(KIND_IMAGE, 0);
    EXPECT_FLOAT_EQ(image->GetAlpha(), 0.25f);
    Advance(film, 0.375f);
    EXPECT_FLOAT_EQ(image->GetAlpha(), 1.0f) << "opaque half a second after its start";
    // The image ends with the film at 3 s, so both are in their last half second here and both
    // alphas have begun to fall.
    Advance(film, 1.25f); // 2.625 s of 3: the image is in its last half second
    EXPECT_EQ(image->GetFadeState(), CCinematicSegment::FADE_STATE_OUT);
    EXPECT_LT(image->GetAlpha(), 1.0f);
    EXPECT_LT(film.GetAlpha(), 1.0f);
    float previous = image->GetAlpha();
    for (int i = 0; i < 2; ++i)
    {
        film.Update(0.125f);
        EXPECT_LT(image->GetAlpha(), previous);
        EXPECT_GE(image->GetAlpha(), 0.0f);
        previous = image->GetAlpha();
        // The alpha used for drawing is the image's own alpha times the film's effective alpha.
        EXPECT_FLOAT_EQ(image->GetEffectiveAlpha(), image->GetAlpha() * film.GetEffectiveAlpha());
    }
    // The update that reaches 3 s finishes the film, and its alpha there is 0.
    film.Update(0.125f);
    EXPECT_TRUE(film.IsFinished());
    EXPECT_FLOAT_EQ(film.GetAlpha(), 0.0f);
}

TEST(CinematicFades, ZeroLengthFadesAndZeroStepsStayFinite)
{
    // Zero, negative and tiny fade lengths, and a film of no length, must all leave the alpha
    // finite and within 0 to 1; for a film of positive length, a fade of no length must be a cut
    // straight to 1.
    const char* films[] = {
        "*DURATION 1 *START_FADE_DURATION 0 *END_FADE_DURATION 0",
        "*DURATION 0 *START_FADE_DURATION 0 *END_FADE_DURATION 0",
        "*DURATION 1 *START_FADE_DURATION -1 *END_FADE_DURATION -2",
        "*DURATION 1 *START_FADE_DURATION 0.000001",
    };
    for (const char* text : films)
    {
        SCOPED_TRACE(text);
        CCinematic film;
        ASSERT_TRUE(LoadFilm(film, text));
        film.Update(0.0f);
        EXPECT_TRUE(std::isfinite(film.GetAlpha()));
        EXPECT_GE(film.GetAlpha(), 0.0f);
        EXPECT_LE(film.GetAlpha(), 1.0f);
        if (film.GetDuration() > 0.0f)
        {
            EXPECT_FLOAT_EQ(film.GetAlpha(), 1.0f) << "a fade of no length is a cut";
        }
        film.Update(0.5f);
        EXPECT_TRUE(std::isfinite(film.GetAlpha()));
    }
}

TEST(CinematicTracks, StartEndFormListFormAndDefaults)
{
    CCinematic film;
    ASSERT_TRUE(LoadFilm(film, "*PROJECT_SIZE_X 200 *PROJECT_SIZE_Y 100 *IMAGES {"
                               "{ *DURATION 2 *START_POS_X 10 *END_POS_X 30 *START_ROT 0 *END_ROT 90 "
                               "  *START_SCALE 1 *END_SCALE 3 *R 0.5 *A 0.25 *START_FADE REPLACE }"
                               "{ *TIME 0 *DURATION 2 *START_FADE REPLACE *POSITIONS { { *X 0 *TIME 0 } { *X 100 *Y 0 *TIME 1 } } "
                               "  *SCALES { } *COLORS { { *G 0 } } }"
                               "}"));
    const auto* a = static_cast<CCinematicGraphic*>(film.GetSegment(KIND_IMAGE, 0));
    const auto* b = static_cast<CCinematicGraphic*>(film.GetSegment(KIND_IMAGE, 1));
    // Evaluated at time 0 when read.
    EXPECT_FLOAT_EQ(a->GetX(), 10.0f);
    EXPECT_FLOAT_EQ(a->GetY(), 50.0f) << "the project's centre";
    EXPECT_FLOAT_EQ(b->GetY(), 50.0f);
    film.Update(0.0f);
    film.Update(1.0f);
    // Both images are active and one second in.
    EXPECT_FLOAT_EQ(a->GetX(), 20.0f);
    EXPECT_FLOAT_EQ(a->GetRotation(), 45.0f);
    EXPECT_FLOAT_EQ(a->GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(a->GetScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(a->GetColor()[0], 0.5f);
    EXPECT_FLOAT_EQ(a->GetColor()[1], 1.0f);
    EXPECT_FLOAT_EQ(a->GetColor()[3], 0.25f * a->GetEffectiveAlpha());
    // The position keys reach X 100 and Y 0 at 1 s, though the first key gives no Y; the single
    // colour key sets green to 0.
    EXPECT_FLOAT_EQ(b->GetX(), 100.0f);
    EXPECT_FLOAT_EQ(b->GetY(), 0.0f);
    EXPECT_FLOAT_EQ(b->GetScaleX(), 1.0f) << "an empty list falls back to the start/end form";
    EXPECT_FLOAT_EQ(b->GetColor()[1], 0.0f);
    film.Update(0.5f);
    EXPECT_FLOAT_EQ(b->GetX(), 100.0f) << "after the last key its value holds";
}

TEST(CinematicTracks, EvaluationInterpolatesExtrapolatesAndNeverDividesByZero)
{
    STrack track;
    auto add = [&](float value, float time) {
        STrackKey key;
        key.value[0] = value;
        key.time = time;
        track.keys.push_back(key);
    };
    // Filled with -7 so that a call which writes nothing is visible.
    float out[4] = {-7, -7, -7, -7};
    EvaluateTrack(track, 1.0f, out);
    EXPECT_FLOAT_EQ(out[0], -7.0f) << "no keys: nothing written";
    add(10, 1);
    add(20, 2);
    add(40, 2);
    add(50, 3);
    struct SCase
    {
        float t;
        float value;
    };
    // 0.5 s gives 5, half of the first key's 10; at 2 s two keys meet and the later one, 40, wins;
    // 2.5 s lies halfway from 40 to 50; from 3 s on, the last value 50 holds.
    const SCase cases[] = {{0.5f, 5}, {1, 10}, {1.5f, 15}, {2, 40}, {2.5f, 45}, {3, 50}, {9, 50}};
    for (const SCase& c : cases)
    {
        EvaluateTrack(track, c.t, out);
        EXPECT_FLOAT_EQ(out[0], c.value) << c.t;
    }
    // Two keys at the same time leave a span of zero length; evaluating before them must give the
    // first key's 3 with no division by zero.
    STrack same;
    same.keys.resize(2);
    same.keys[0].time = same.keys[1].time = 1.0f;
    same.keys[0].value[0] = 3.0f;
    same.keys[1].value[0] = 4.0f;
    EvaluateTrack(same, 0.0f, out);
    EXPECT_TRUE(std::isfinite(out[0]));
    EXPECT_FLOAT_EQ(out[0], 3.0f);
}

// The process's GUI manager for the tests whose texts need labels.
class CinematicGui : public ::testing::Test
{
  protected:
    // Each test in this fixture gets a fresh manager, which TearDown destroys.
    void SetUp() override { ASSERT_NE(CGUIManager::Create(CCinematic::kLanguageEnglish), nullptr); }
    void TearDown() override { CGUIManager::Destroy(); }
};

TEST_F(CinematicGui, ActiveListsSortByPriorityKeepingTheFileOrderOfEqualOnes)
{
    CCinematic film;
    // Priorities 5, 1 and 5 put the second text first, and the two texts with priority 5 keep
    // their file order.
    ASSERT_TRUE(LoadFilm(film, "*TEXTS { { *TIME 0 *DRAW_PRIORITY 5 *TRANSLATE 0 *TEXT first } "
                               "{ *TIME 0 *DRAW_PRIORITY 1 *TRANSLATE 0 *TEXT second } "
                               "{ *TIME 0 *DRAW_PRIORITY 5 *TRANSLATE 0 *TEXT third } }"
                               "*IMAGES { { *TIME 0 *DRAW_PRIORITY 9 } { *TIME 0 *DRAW_PRIORITY -3 } }"));
    film.Update(0.0f);
    const auto& texts = film.GetActive(KIND_TEXT);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], film.GetSegment(KIND_TEXT, 1));
    EXPECT_EQ(texts[1], film.GetSegment(KIND_TEXT, 0));
    EXPECT_EQ(texts[2], film.GetSegment(KIND_TEXT, 2));
    ASSERT_NE(static_cast<CCinematicText*>(texts[0])->GetLabel(), nullptr);
    // TRANSLATE 0 shows the TEXT word itself; only six characters are compared because the label
    // may hold more, such as the trailing line break seen in the label test below.
    EXPECT_EQ(static_cast<CCinematicText*>(texts[0])->GetLabel()->GetText().substr(0, 6), u"second");
    const auto& images = film.GetActive(KIND_IMAGE);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->GetDrawPriority(), -3);
}

TEST(CinematicLayout, ProjectFittedToTheScreen)
{
    struct SCase
    {
        int32_t width, height;
        float factor, projectX, projectY;
        SCinematicLayout expected;
    };
    auto layout = [](int32_t x, int32_t y, int32_t w, int32_t h, float factor) {
        SCinematicLayout l;
        l.x = x, l.y = y, l.width = w, l.height = h;
        l.drawWidth = float(w), l.drawHeight = float(h), l.virtualDrawWidth = float(w) * factor;
        return l;
    };
    // Pillarbox: a height of 720 makes the 4:3 project 960 wide, centred at (1280 - 960) / 2 =
    // 160. Letterbox: a width of 1280 makes it 960 high, at y = (1024 - 960) / 2 = 32. With a
    // factor of 0.75 the whole 1280 x 720 is used and the virtual width is 1280 × 0.75 = 960. A
    // width of zero gives a default-constructed layout.
    const SCase cases[] = {
        {1280, 720, 1.0f, 640, 480, layout(160, 0, 960, 720, 1.0f)},   // pillarbox
        {1280, 1024, 1.0f, 640, 480, layout(0, 32, 1280, 960, 1.0f)},  // letterbox
        {800, 600, 1.0f, 640, 480, layout(0, 0, 800, 600, 1.0f)},      // same shape
        {1280, 720, 0.75f, 640, 480, layout(0, 0, 1280, 720, 0.75f)},  // anamorphic 4:3
        {1000, 500, 1.0f, 100, 100, layout(250, 0, 500, 500, 1.0f)},
        {0, 720, 1.0f, 640, 480, SCinematicLayout()},                  // no screen
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SCinematicLayout l = CCinematic::ComputeLayout(c.width, c.height, c.factor, c.projectX / c.projectY);
        EXPECT_EQ(l.x, c.expected.x);
        EXPECT_EQ(l.y, c.expected.y);
        EXPECT_EQ(l.width, c.expected.width);
        EXPECT_EQ(l.height, c.expected.height);
        EXPECT_FLOAT_EQ(l.virtualDrawWidth, c.expected.virtualDrawWidth);
        EXPECT_FLOAT_EQ(l.minZ, 0.0f);
        EXPECT_FLOAT_EQ(l.maxZ, 1.0f);
    }
}

TEST(CinematicReader, ProjectAndTextKeysWithTheirDefaults)
{
    CCinematic film;
    // A project size of 0 or below falls back to 1 on that axis, and the background's alpha stays
    // 1 when only green is given.
    ASSERT_TRUE(LoadFilm(film, "*PROJECT_SIZE_X 0 *PROJECT_SIZE_Y -5 *BACKGROUND_COLOR_G 0.5 *TEXTS { { } }"));
    EXPECT_FLOAT_EQ(film.GetProjectSizeX(), 1.0f);
    EXPECT_FLOAT_EQ(film.GetProjectSizeY(), 1.0f);
    EXPECT_FLOAT_EQ(film.GetProjectRatio(), 1.0f);
    EXPECT_FLOAT_EQ(film.GetBackgroundColor()[1], 0.5f);
    EXPECT_FLOAT_EQ(film.GetBackgroundColor()[3], 1.0f);
    const auto* text = static_cast<CCinematicText*>(film.GetSegment(KIND_TEXT, 0));
    EXPECT_FALSE(text->HasShadow());
    EXPECT_TRUE(text->IsTranslated());
    EXPECT_EQ(text->GetMaxLineChars(), kMaxLineChars);
    // This test creates no GUI manager, so the text gets no label.
    EXPECT_EQ(text->GetLabel(), nullptr) << "no GUI, no label";

    CCinematic japanese;
    // The language is set before loading: it picks the Japanese default line length, while an
    // explicit MAX_LINE_CHARS of 30 still wins.
    japanese.SetLanguage(CCinematic::kLanguageJapanese);
    ASSERT_TRUE(LoadFilm(japanese, "*TEXTS { { } { *MAX_LINE_CHARS 30 } }"));
    EXPECT_EQ(static_cast<CCinematicText*>(japanese.GetSegment(KIND_TEXT, 0))->GetMaxLineChars(),
              kMaxLineCharsJapanese);
    EXPECT_EQ(static_cast<CCinematicText*>(japanese.GetSegment(KIND_TEXT, 1))->GetMaxLineChars(), 30);

    CCinematic defaults;
    ASSERT_TRUE(LoadFilm(defaults, "*IMAGES { { *SRC_BLEND ONE *DST_BLEND bogus } { } }"));
    const auto* image = static_cast<CCinematicImage*>(defaults.GetSegment(KIND_IMAGE, 0));
    // ONE reads as 1, and the unknown word bogus falls back to the inverse-source-alpha default.
    EXPECT_EQ(image->GetSourceBlend(), 1u);
    EXPECT_EQ(image->GetDestinationBlend(), kBlendInvSrcAlpha);
    EXPECT_EQ(image->GetTexture(), -1);
    EXPECT_FLOAT_EQ(image->GetSizeX(), kDefaultProjectSizeX) << "no texture: the project size";
    EXPECT_FLOAT_EQ(image->GetSizeY(), kDefaultProjectSizeY);
    EXPECT_FLOAT_EQ(image->GetDuration(), kDefaultDuration);
    // Neither image has a TIME or a DURATION, so they run back to back for the default length
    // each.
    EXPECT_FLOAT_EQ(defaults.GetDuration(), 2 * kDefaultDuration);
}

TEST(CinematicReader, JapaneseFileNames)
{
    // Language 0 inserts Japan before the extension; 1 and 4 leave the path as it is.
    EXPECT_EQ(LocalisedPath("Cinematics/Intro.cin", 0), "Cinematics/IntroJapan.cin");
    EXPECT_EQ(LocalisedPath("Cinematics/SeqL12End.cin", 0), "Cinematics/SeqL12EndJapan.cin");
    EXPECT_EQ(LocalisedPath("Cinematics/Intro.cin", 1), "Cinematics/Intro.cin");
    EXPECT_EQ(LocalisedPath("Cinematics/Intro.cin", 4), "Cinematics/Intro.cin");
}

TEST(CinematicPause, APausedFilmStandsStill)
{
    CCinematic film;
    ASSERT_TRUE(LoadFilm(film, "*IMAGES { { *DURATION 4 *START_POS_X 0 *END_POS_X 40 } }"));
    Advance(film, 1.0f);
    const auto* image = static_cast<CCinematicGraphic*>(film.GetSegment(KIND_IMAGE, 0));
    const float x = image->GetX();
    // While paused, updates move neither the film's clock nor the image's position; after Resume
    // the clock runs on from 1 s.
    film.Pause();
    EXPECT_TRUE(image->IsPaused());
    Advance(film, 1.0f);
    EXPECT_FLOAT_EQ(film.GetElapsed(), 1.0f);
    EXPECT_FLOAT_EQ(image->GetX(), x);
    film.Resume();
    Advance(film, 1.0f);
    EXPECT_FLOAT_EQ(film.GetElapsed(), 2.0f);
    EXPECT_GT(image->GetX(), x);
}

TEST_F(CinematicGui, LabelsBelongToTheGuiAndGoBackThroughIt)
{
    CGUIManager* gui = CGUIManager::Get();
    const size_t before = gui->GetControlCount();
    {
        CCinematic film;
        // The @ in the second text becomes a forced line break, and each text takes one control
        // from the manager.
        ASSERT_TRUE(LoadFilm(film, "*TEXTS { { *TEXT TEXT_A *SHADOW 1 } { *TRANSLATE 0 *TEXT \"Vael@flies\" "
                                   "*MAX_LINE_CHARS 40 *FONT \"Fonts/None.fnt\" } }"));
        EXPECT_EQ(gui->GetControlCount(), before + 2);
        const auto* first = static_cast<CCinematicText*>(film.GetSegment(KIND_TEXT, 0));
        const auto* second = static_cast<CCinematicText*>(film.GetSegment(KIND_TEXT, 1));
        ASSERT_NE(second->GetLabel(), nullptr);
        EXPECT_TRUE(first->HasShadow());
        EXPECT_EQ(second->GetLabel()->GetMaxLineLength(), 40);
        EXPECT_EQ(second->GetLabel()->GetText(), u"Vael\nflies\n") << "a forced break, as the label wraps";
        EXPECT_EQ(second->GetLabel()->GetParent(), nullptr) << "not in the GUI tree";
        // Loading again gives the old labels back first.
        ASSERT_TRUE(LoadFilm(film, "*TEXTS { { } }"));
        EXPECT_EQ(gui->GetControlCount(), before + 1);
    }
    // Destroying the film returns its labels to the manager.
    EXPECT_EQ(gui->GetControlCount(), before) << "the film's labels went back to the manager";

    // The GUI may go first (a restart of the shell): the film lets its labels be.
    CCinematic film;
    ASSERT_TRUE(LoadFilm(film, "*TEXTS { { } }"));
    // Once the manager is destroyed, the text's label reads as null and Release leaves it alone; a
    // new manager is then created for the fixture's TearDown to destroy.
    CGUIManager::Destroy();
    EXPECT_EQ(static_cast<CCinematicText*>(film.GetSegment(KIND_TEXT, 0))->GetLabel(), nullptr);
    film.Release();
    ASSERT_NE(CGUIManager::Create(CCinematic::kLanguageEnglish), nullptr);
}
