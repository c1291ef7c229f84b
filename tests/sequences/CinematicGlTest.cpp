// Films on a real screen: the letterbox that the 2D renderer applies at its
// flush, the drawing order of images and texts, and a golden frame of a small
// film at a fixed time.

#include "engine/draw2d/2DRenderer.h"
#include "engine/textures/TextureManager.h"
#include "sequences/Cinematic.h"
#include "sequences/CinematicImage.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/GoldenImage.h"
#include "ui/GUIManager.h"

#include <string>

using namespace Engine;

namespace
{
constexpr uint32_t kWidth = 128, kHeight = 96;
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A square project on a 4:3 screen: bars left and right, 16 pixels each.
const char kFilm[] = "*PROJECT_SIZE_X 100 *PROJECT_SIZE_Y 100 *DURATION 4 *START_FADE REPLACE\n"
                     "*BACKGROUND_COLOR_R 0.1 *BACKGROUND_COLOR_G 0.15 *BACKGROUND_COLOR_B 0.35\n"
                     "*IMAGES {\n"
                     "  { *TIME 0 *IMAGE \"Textures/Check.tex\" *SIZE_X 60 *SIZE_Y 40 *START_POS_Y 40\n"
                     "    *START_FADE REPLACE *DRAW_PRIORITY 3 }\n"
                     "  { *TIME 0 *DURATION 3 *SIZE_X 30 *SIZE_Y 30 *START_ROT 0 *END_ROT 90 *START_POS_X 70\n"
                     "    *START_POS_Y 62 *R 1 *G 0.3 *B 0.2 *A 0.8 *START_FADE REPLACE *DRAW_PRIORITY -1 }\n"
                     "}\n"
                     "*TEXTS {\n"
                     "  { *TIME 0 *START_FADE_DURATION 2 *TRANSLATE 0 *TEXT \"Vael\" *FONT \"Fonts/Golden16.fnt\"\n"
                     "    *START_POS_Y 84 *SHADOW 1 *DRAW_PRIORITY -9 }\n"
                     "}\n";

class CinematicGl : public CEngineFixture
{
  protected:
    SEngineTestOptions Options() const override
    {
        SEngineTestOptions options;
        options.width = kWidth;
        options.height = kHeight;
        return options;
    }

    void SetUp() override
    {
        CEngineFixture::SetUp();
        ASSERT_NE(m_env.GetEngine(), nullptr);
        ASSERT_NE(CGUIManager::Create(1), nullptr);
        // A 4 x 4 checker of cream and brown, drawn without filtering.
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const bool light = (x + y) % 2 == 0;
                const uint8_t rgba[4] = {uint8_t(light ? 240 : 120), uint8_t(light ? 220 : 70),
                                         uint8_t(light ? 180 : 40), 255};
                pixels.insert(pixels.end(), rgba, rgba + 4);
            }
        m_env.WriteData("Textures/Check.tex", MakeTexFile(4, 4, 6, pixels, 0, 0, 0, 0));
        SToolResult baked = RunTool({"font", "bake", kFace, "16", m_env.DataPath("Fonts/Golden16.fnt")});
        ASSERT_EQ(baked.status, 0) << baked.err;
    }
    void TearDown() override
    {
        CGUIManager::Destroy();
        CEngineFixture::TearDown();
    }

    // Plays the film to t and draws one frame of it over a magenta screen (the
    // owner's quad), as the frame loop would: record, then flush at the end.
    bool DrawAt(CCinematic& film, float t)
    {
        if (!film.LoadFromMemory("Test.cin", kFilm, sizeof(kFilm) - 1)) return false;
        for (float time = 0.0f; time < t; time += 0.25f)
            film.Update(0.25f);
        E().SetClearColor(MakeColor(0, 0, 0, 1));
        E().BeginFrame();
        E().Get2DRenderer()->AddRect({0, 0}, {float(kWidth), float(kHeight)}, MakeColor(1, 0, 1, 1));
        film.Draw();
        E().Get2DRenderer()->Flush();
        return true;
    }
};
} // namespace

TEST_F(CinematicGl, TheLetterboxHoldsAtTheFlush)
{
    CCinematic film;
    ASSERT_TRUE(DrawAt(film, 0.5f));
    EXPECT_EQ(film.GetLayout().x, 16);
    EXPECT_EQ(film.GetLayout().width, 96);
    // Inside the bars the owner's quad shows; inside the film its background.
    const SPixel bar = ReadPixel(E(), 4, 4), barRight = ReadPixel(E(), 124, 90), inside = ReadPixel(E(), 20, 4);
    E().EndFrame();
    EXPECT_EQ(bar.r, 255);
    EXPECT_EQ(bar.b, 255);
    EXPECT_EQ(barRight.r, 255);
    EXPECT_LT(inside.r, 40) << "the film's background, not the owner's quad";
    EXPECT_GT(inside.b, 70);
    EXPECT_EQ(E().GetViewportDepth(), 0u) << "every viewport pushed for the film was popped";
}

TEST_F(CinematicGl, ImagesBeforeTextsEachInPriorityOrder)
{
    CCinematic film;
    ASSERT_TRUE(DrawAt(film, 1.0f));
    // The commands as recorded after the owner's quad: the background, the
    // two images by priority (the untextured one first although it comes
    // second in the file), then the text whose priority is the lowest of
    // all, everything inside one viewport.
    std::vector<uint32_t> types;
    E().Get2DRenderer()->GetBuffer(0).ForEach(
        [&](const S2DCommandHeader& header, const uint8_t*, const uint8_t*, uint32_t) { types.push_back(header.type); });
    E().EndFrame();
    const std::vector<uint32_t> expected = {CMD2D_RECT,          CMD2D_PUSH_VIEWPORT, CMD2D_RECT_BLEND,
                                            CMD2D_RECT_BLEND,    CMD2D_TEXTURED_RECT, CMD2D_WIDE_TEXT,
                                            CMD2D_POP_VIEWPORT};
    EXPECT_EQ(types, expected);
}

TEST_F(CinematicGl, GoldenFrame)
{
    CCinematic film;
    ASSERT_TRUE(DrawAt(film, 1.5f));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(E().ReadBackBuffer(pixels));
    E().EndFrame();
    EXPECT_TRUE(MatchesGolden("cinematic", kWidth, kHeight, pixels));
}

TEST_F(CinematicGl, ImageSizesDefaultToTheTextureOrTheProject)
{
    const std::string text = "*PROJECT_SIZE_X 320 *PROJECT_SIZE_Y 200 *IMAGES { { *IMAGE \"Textures/Check.tex\" } "
                             "{ *IMAGE \"Textures/None.tex\" } { *IMAGE \"Textures/Check.tex\" *SIZE_Y 9 } }";
    const size_t textures = E().GetTextureManager()->GetLoadedCount();
    {
        CCinematic film;
        ASSERT_TRUE(film.LoadFromMemory("Sizes.cin", text.data(), text.size()));
        struct SCase
        {
            float x, y;
            bool textured;
        };
        const SCase cases[] = {{4, 4, true}, {320, 200, false}, {4, 9, true}};
        for (size_t i = 0; i < 3; ++i)
        {
            const auto* image = static_cast<const CCinematicImage*>(film.GetSegment(CinematicFormat::KIND_IMAGE, i));
            EXPECT_FLOAT_EQ(image->GetSizeX(), cases[i].x) << i;
            EXPECT_FLOAT_EQ(image->GetSizeY(), cases[i].y) << i;
            EXPECT_EQ(image->GetTexture() != -1, cases[i].textured) << i;
        }
    }
    EXPECT_EQ(E().GetTextureManager()->GetLoadedCount(), textures) << "the film gave its textures back";
}
