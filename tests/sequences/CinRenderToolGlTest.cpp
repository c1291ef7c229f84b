// "halcyra-tool cin render": a small film played headless through the game's
// player, its frames counted and looked at where the film puts its picture.

#include "engine/textures/ImageReaders.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A 4:3 film on a 16:9 screen of 160 x 90: the film is 120 x 90 with bars of
// 20 pixels left and right. A green background; from 0.5 s a picture whose
// left half is red and right half blue, a quarter of the project in size,
// centred, fully shown from 0.75 s.
constexpr int kScreenW = 160, kScreenH = 90;
constexpr float kProjectW = 640, kProjectH = 480;
constexpr float kDuration = 1.3f;
const char kFilm[] = "*PROJECT_SIZE_X 640 *PROJECT_SIZE_Y 480 *DURATION 1.3 *START_FADE REPLACE *END_FADE REPLACE\n"
                     "*BACKGROUND_COLOR_R 0 *BACKGROUND_COLOR_G 0.6 *BACKGROUND_COLOR_B 0\n"
                     "*IMAGES { { *TIME 0.5 *DURATION 2 *IMAGE \"Textures/Halves.tex\" *SIZE_X 320 *SIZE_Y 240\n"
                     "  *START_FADE_DURATION 0.25 *END_FADE REPLACE } }\n";

struct SRgb
{
    int r, g, b;
};
const SRgb kRed{220, 30, 30}, kBlue{30, 60, 220}, kGreen{0, 153, 0}, kBlack{0, 0, 0};

class CinRenderToolGl : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        InstallEngineTestData(m_root.Path());
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const SRgb c = x < 4 ? kRed : kBlue;
                pixels.insert(pixels.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
            }
        // Unfiltered, so each half keeps its colour up to the seam.
        WriteTestFile(m_root / "DataPC/Textures/Halves.tex", MakeTexFile(8, 4, 6, pixels, 0, 0, 0, 0));
        m_film = m_files / "Small.cin";
        WriteTestFile(m_film, std::string(kFilm));
    }

    SToolResult Render(const std::string& film, const std::string& dir, int fps,
                       const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"cin",    "render", film,   dir, "--data", m_root.Path(), "--fps",
                                          std::to_string(fps), "--size", std::to_string(kScreenW) + "x" +
                                          std::to_string(kScreenH)};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args);
    }

    static int CountFrames(const std::string& dir)
    {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir, error))
            count += entry.path().filename().string().rfind("frame_", 0) == 0;
        return count;
    }

    // The frame's pixel at (x, y), y from the top.
    static SRgb Pixel(const Engine::SDecodedImage& image, int x, int y)
    {
        const uint32_t bytes = image.bitsPerPixel / 8;
        const size_t at = (size_t(image.height - 1 - uint32_t(y)) * image.width + uint32_t(x)) * bytes;
        return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
    }

    static Engine::SDecodedImage ReadFrame(const std::string& path)
    {
        const std::string png = ReadTestFile(path);
        Engine::SDecodedImage image;
        std::string why;
        EXPECT_EQ(Engine::ReadPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image, why),
                  Engine::IMAGE_READ_OK)
            << path << ": " << why;
        return image;
    }

    CTempDir m_root, m_files;
    std::string m_film;
};

void ExpectColour(const SRgb& actual, const SRgb& expected, const char* where)
{
    EXPECT_NEAR(actual.r, expected.r, 3) << where;
    EXPECT_NEAR(actual.g, expected.g, 3) << where;
    EXPECT_NEAR(actual.b, expected.b, 3) << where;
}

TEST_F(CinRenderToolGl, OneFramePerStepOfTheFilmRounded)
{
    // 13 frames at 10 fps; 5.2 rounds down at 4 fps, 2.6 up at 2 fps.
    for (int fps : {10, 4, 2})
    {
        SCOPED_TRACE(fps);
        const std::string dir = m_files / ("frames" + std::to_string(fps));
        SToolResult run = Render(m_film, dir, fps);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(CountFrames(dir), int(std::lround(kDuration * float(fps))));
    }
    // A shorter run into the same folder leaves none of the longer run behind.
    const std::string dir = m_files / "frames10";
    ASSERT_EQ(Render(m_film, dir, 2).status, 0);
    EXPECT_EQ(CountFrames(dir), int(std::lround(kDuration * 2)));
}

TEST_F(CinRenderToolGl, TheFramesShowThePictureWhereTheFilmPutsIt)
{
    const std::string dir = m_files / "frames";
    SToolResult run = Render(m_film, dir, 10);
    ASSERT_EQ(run.status, 0) << run.err;
    // The letterbox: the film keeps its 4:3 ratio at full height, centred.
    const float filmW = kScreenH * kProjectW / kProjectH;
    const float left = (kScreenW - filmW) / 2;
    const float scale = filmW / kProjectW;
    const int centreX = int(left + kProjectW / 2 * scale), centreY = kScreenH / 2;
    const int quarter = int(kProjectW / 4 * scale / 2); // a quarter of the picture's width
    // 1.0 s: frame 10, the picture fully shown.
    const Engine::SDecodedImage shown = ReadFrame(dir + "/frame_00010.png");
    ASSERT_EQ(shown.width, uint32_t(kScreenW));
    ASSERT_EQ(shown.height, uint32_t(kScreenH));
    ExpectColour(Pixel(shown, centreX - quarter, centreY), kRed, "left half of the picture");
    ExpectColour(Pixel(shown, centreX + quarter, centreY), kBlue, "right half of the picture");
    ExpectColour(Pixel(shown, int(left) + 4, 4), kGreen, "the film's background");
    ExpectColour(Pixel(shown, int(left) / 2, centreY), kBlack, "the bar beside the film");
    // 0.2 s: the picture has not started yet.
    const Engine::SDecodedImage before = ReadFrame(dir + "/frame_00002.png");
    ExpectColour(Pixel(before, centreX - quarter, centreY), kGreen, "before the picture starts");
}

TEST_F(CinRenderToolGl, RefusedOrMissingFilmsAreErrors)
{
    const std::string decreasing = m_files / "Decreasing.cin";
    WriteTestFile(decreasing, std::string("*IMAGES { { *TIME 2 } { *TIME 1 } }\n"));
    for (const std::string& film : {decreasing, std::string("Cinematics/None.cin")})
    {
        SCOPED_TRACE(film);
        const std::string dir = m_files / "refused";
        SToolResult run = Render(film, dir, 4);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(film), std::string::npos) << run.err;
        EXPECT_EQ(CountFrames(dir), 0);
    }
}

TEST_F(CinRenderToolGl, TheLanguageReachesTheFilmsTexts)
{
    // The same key is one narrow letter in English and eight wide ones in
    // Japanese: the red text covers far more of the Japanese frame.
    SToolResult baked = RunTool({"font", "bake", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "16",
                                 m_root / "DataPC/Fonts/Fury.fnt"});
    ASSERT_EQ(baked.status, 0) << baked.err;
    for (const char* language : {"English", "Japanese"})
    {
        const std::string source = m_files / (std::string(language) + ".txt");
        WriteTestFile(source, std::string("TEXT_T\n") + (language[0] == 'E' ? "I" : "HHHHHHHH") + "\n");
        SToolResult texts =
            RunTool({"text", "build", source, m_root / ("DataPC/Text/" + std::string(language) + "/Intro.txt")});
        ASSERT_EQ(texts.status, 0) << texts.err;
    }
    const std::string film = m_files / "Text.cin";
    WriteTestFile(film, std::string("*PROJECT_SIZE_X 160 *PROJECT_SIZE_Y 90 *DURATION 1 *START_FADE REPLACE\n"
                                    "*TEXTS { { *TIME 0 *TEXT \"TEXT_T\" *START_FADE REPLACE *R 1 *G 0 *B 0\n"
                                    "  *START_SCALE 3 } }\n"));
    auto redPixels = [&](const char* language) {
        const std::string dir = m_files / (std::string("language") + language);
        SToolResult run = Render(film, dir, 4, {"--language", language});
        EXPECT_EQ(run.status, 0) << run.err;
        const Engine::SDecodedImage frame = ReadFrame(dir + "/frame_00000.png");
        int red = 0;
        for (int y = 0; y < int(frame.height); ++y)
            for (int x = 0; x < int(frame.width); ++x)
            {
                const SRgb c = Pixel(frame, x, y);
                red += c.r > 150 && c.g < 80 && c.b < 80;
            }
        return red;
    };
    const int english = redPixels("1"), japanese = redPixels("0");
    EXPECT_GT(english, 0);
    EXPECT_GT(japanese, 4 * english);
}

TEST_F(CinRenderToolGl, BadArgumentsAreErrorsThatNameTheArgument)
{
    struct SCase
    {
        std::vector<std::string> args;
        const char* named;
    };
    const std::string dir = m_files / "bad";
    const SCase cases[] = {
        {{"--fps", "0"}, "--fps"},
        {{"--fps", "12x"}, "--fps"},
        {{"--size", "8x8"}, "--size"},
        {{"--size", "640"}, "--size"},
        {{"--language", "9"}, "--language"},
        {{"--speed", "2"}, "--speed"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        SToolResult run = Render(m_film, dir, 4, c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
    SToolResult noData = RunTool({"cin", "render", m_film, dir});
    EXPECT_EQ(noData.status, 1);
    EXPECT_NE(noData.err.find("--data"), std::string::npos) << noData.err;
    EXPECT_EQ(CountFrames(dir), 0);
}

// Runs the test with PATH set to folder, then puts it back.
class CPathScope
{
  public:
    explicit CPathScope(const std::string& folder) : m_old(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", folder.c_str(), 1);
    }
    ~CPathScope() { setenv("PATH", m_old.c_str(), 1); }

  private:
    std::string m_old;
};

TEST_F(CinRenderToolGl, VideoRunsTheEncoderFromPathWithoutAShell)
{
    CTempDir bin;
    const std::string out = m_files / "film out.webm";
    {
        CPathScope path(bin.Path());
        SToolResult missing = Render(m_film, m_files / "none", 4, {"--video", out});
        EXPECT_EQ(missing.status, 1);
        EXPECT_NE(missing.err.find("ffmpeg"), std::string::npos) << missing.err;
        EXPECT_EQ(CountFrames(m_files / "none"), 0);
    }
    // A stand-in encoder that lists the arguments it was given, one a line.
    const std::string fake = bin / "ffmpeg";
    WriteTestFile(fake, std::string("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"));
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    // A folder name a shell or a format string would take apart.
    const std::string dir = m_files / "frames 50%d";
    CPathScope path(bin.Path());
    SToolResult run = Render(m_film, dir, 4, {"--video", out});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream args(fake + ".args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(args, line);)
        lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), out);
    auto after = [&](const std::string& option) {
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == option) return lines[i + 1];
        return std::string();
    };
    EXPECT_EQ(after("-framerate"), "4");
    EXPECT_EQ(after("-i"), m_files / "frames 50%%d/frame_%05d.png");
    EXPECT_EQ(CountFrames(dir), int(std::lround(kDuration * 4)));
}
} // namespace
