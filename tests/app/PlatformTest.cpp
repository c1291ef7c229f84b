// The Linux layer's pure parts: the window-size choice, the locale, the
// command line, scripted input and the PNG encoder.

#include "app/platform/Options.h"
#include "app/platform/PngWriter.h"
#include "app/platform/ScriptedInput.h"
#include "app/platform/SystemLanguage.h"
#include "app/platform/VideoMode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
TEST(VideoModeChoice, ExactMatchThenTheWalkFromTheLastThenWindowed)
{
    const std::vector<SVideoMode> modes = {{640, 480}, {1024, 768}, {1280, 1024}, {1920, 1080}};
    struct SCase
    {
        const char* what;
        std::vector<SVideoMode> modes;
        uint32_t width, height, desktopWidth, desktopHeight;
        bool found;
        int32_t index;
        uint32_t chosenWidth, chosenHeight;
        bool fullscreen;
    };
    const SCase cases[] = {
        {"exact match", modes, 1024, 768, 1280, 1024, true, 1, 1024, 768, true},
        {"zero size: largest that fits the desktop", modes, 0, 0, 1280, 1024, true, 2, 1280, 1024, true},
        {"zero size, tiny desktop: nothing fits", modes, 0, 0, 320, 200, false, 0, 320, 200, false},
        {"unknown size: the last mode", modes, 800, 600, 1280, 1024, true, 3, 1920, 1080, true},
        {"one dimension set: the last mode", modes, 0, 480, 1280, 1024, true, 3, 1920, 1080, true},
        {"no modes: windowed at the configured size", {}, 800, 600, 1280, 1024, false, 0, 800, 600, false},
        {"no modes, zero size: the desktop's", {}, 0, 0, 1280, 1024, false, 0, 1280, 1024, false},
        {"no modes, nothing known", {}, 0, 0, 0, 0, false, 0, 800, 600, false},
    };
    for (const SCase& c : cases)
    {
        SVideoModeChoice choice =
            ChooseVideoMode(c.modes, c.width, c.height, true, c.desktopWidth, c.desktopHeight);
        EXPECT_EQ(choice.found, c.found) << c.what;
        EXPECT_EQ(choice.index, c.index) << c.what;
        EXPECT_EQ(choice.width, c.chosenWidth) << c.what;
        EXPECT_EQ(choice.height, c.chosenHeight) << c.what;
        EXPECT_EQ(choice.fullscreen, c.fullscreen) << c.what;
    }
}

TEST(SystemLanguage, LocaleVariablesInPrecedenceOrder)
{
    struct SCase
    {
        const char *all, *messages, *lang;
        uint32_t language;
    };
    const SCase cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", 3},
        {nullptr, nullptr, "de", 2},
        {nullptr, nullptr, "es_ES@euro", 4},
        {nullptr, nullptr, "it_IT", 5},
        {nullptr, nullptr, "pl_PL", 7},
        {nullptr, nullptr, "cs_CZ.UTF-8", 8},
        {nullptr, nullptr, "pt_BR", 1},
        {nullptr, nullptr, "C", 1},
        {nullptr, nullptr, nullptr, 1},
        {"de_DE", "fr_FR", "es_ES", 2},
        {"", "fr_FR", "es_ES", 3},
        {nullptr, "", "it_IT", 5},
        {nullptr, nullptr, "french", 1},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(LanguageFromLocale(c.all, c.messages, c.lang), c.language)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
}

// Takes the list by value so the program name can be put in front as argv[0], the slot
// ParseOptions skips over; the error message is thrown away, since only the result code is
// checked.
EOptionsResult Parse(std::vector<const char*> args, SAppOptions& options)
{
    args.insert(args.begin(), "halcyra");
    std::string message;
    return ParseOptions(static_cast<int>(args.size()), args.data(), options, &message);
}

TEST(Options, AutomationOptionsAreParsedAndCheckedStrictly)
{
    SAppOptions o;
    // Here --screenshot-every takes two values, a count and then a directory, as the later fields
    // show: 10 becomes screenshotEvery and "shots" becomes screenshotDir.
    ASSERT_EQ(Parse({"--data",   "d",          "--user-dir",     "u",       "--frames",
                     "120",      "--fixed-dt", "0.016666",       "--input", "in.txt",
                     "--record", "rec.txt",    "--screenshot",   "s.png",   "--screenshot-every",
                     "10",       "shots",      "--report",       "r.json",  "--windowed",
                     "--size",   "640x480",    "--max-restarts", "0"},
                    o),
              OPTIONS_RUN);
    EXPECT_EQ(o.dataRoot, "d");
    EXPECT_EQ(o.userDir, "u");
    EXPECT_EQ(o.frames, 120);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.016666);
    EXPECT_EQ(o.inputPath, "in.txt");
    EXPECT_EQ(o.recordPath, "rec.txt");
    EXPECT_EQ(o.screenshotPath, "s.png");
    EXPECT_EQ(o.screenshotEvery, 10u);
    EXPECT_EQ(o.screenshotDir, "shots");
    EXPECT_EQ(o.reportPath, "r.json");
    EXPECT_TRUE(o.windowed);
    EXPECT_EQ(o.width, 640u);
    EXPECT_EQ(o.height, 480u);
    EXPECT_EQ(o.maxRestarts, 0);

    // Each list fails for a different reason. Some lack a value. Some have trailing text ("12x").
    // Some have a non-finite or negative time step. Some have a zero or missing size dimension.
    // One gives --screenshot-every without its directory, and one gives it with a zero count. The
    // rest are an unknown option, a stray word, and a negative restart count, where 0 was accepted
    // above.
    const std::vector<std::vector<const char*>> bad = {
        {"--frames", "0"},
        {"--frames", "12x"},
        {"--frames"},
        {"--fixed-dt", "-1"},
        {"--fixed-dt", "nan"},
        {"--fixed-dt", "inf"},
        {"--size", "640"},
        {"--size", "0x480"},
        {"--size", "640x"},
        {"--screenshot-every", "5"},
        {"--screenshot-every", "0", "d"},
        {"--bogus"},
        {"stray"},
        {"--max-restarts", "-2"},
    };
    for (const auto& args : bad)
    {
        SAppOptions ignored;
        // The failure message shows the first two tokens, or only the first when the list has one.
        EXPECT_EQ(Parse(args, ignored), OPTIONS_ERROR) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    }
    SAppOptions ignored;
    // Both exit requests win even after valid options: --help after "--frames 3" still gives
    // OPTIONS_EXIT rather than a run.
    EXPECT_EQ(Parse({"--version"}, ignored), OPTIONS_EXIT);
    EXPECT_EQ(Parse({"--frames", "3", "--help"}, ignored), OPTIONS_EXIT);
}

// The parser must tolerate comment lines, blank lines, CRLF endings and leading spaces. Within one
// frame it must keep text order: frame 2 yields mouse-move before mouse-up, and frame 5 yields 291
// before 261, exactly as written.
TEST(ScriptedInput, ScriptsParseSortedByFrameAndRejectBadLines)
{
    CInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# comment\r\n5 key-down 291\n\n  2 mouse-move 10.5 -3\r\n5 key-down 261\n"
                             "0 mouse-down 0\n2 mouse-up 2",
                             &error))
        << error;
    const std::vector<SScriptedInput>& events = script.GetEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(FormatScriptedInput(events[0]), "0 mouse-down 0");
    EXPECT_EQ(FormatScriptedInput(events[1]), "2 mouse-move 10.5 -3");
    EXPECT_EQ(FormatScriptedInput(events[2]), "2 mouse-up 2");
    EXPECT_EQ(FormatScriptedInput(events[3]), "5 key-down 291");
    EXPECT_EQ(FormatScriptedInput(events[4]), "5 key-down 261");

    // The lines are rejected for several reasons. One is a missing key. Some have out-of-range or
    // negative codes. One has a non-numeric frame, another an unknown event name, another a mouse
    // button of 8. Some coordinates are missing, NaN or beyond float range. Some lines have extra
    // fields, and one has a frame number that overflows. Hexadecimal is not accepted.
    const char* const bad[] = {
        "1 key-down",         "1 key-down 512",       "1 key-down -1",  "x key-down 5",
        "-1 key-down 5",      "1 key-press 5",        "1 mouse-down 8", "1 mouse-move 1",
        "1 mouse-move nan 2", "1 mouse-move 1e300 2", "1 key-down 5 6", "99999999999999999999 key-up 1",
        "1 mouse-move 1 2 3", "1 key-down 0x10",
    };
    for (const char* line : bad)
    {
        EXPECT_FALSE(script.Parse(std::string("0 key-down 1\n") + line, &error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_TRUE(script.GetEvents().empty());
    }
}

TEST(ScriptedInput, FramesDeliverTheirEventsOnceAsIfFocusedToTheGivenCallbacks)
{
    CInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("4 mouse-move 7 -2.5\n1 key-down 65\n3 mouse-down 1\n1 key-up 65\n3 mouse-up 1\n"
                             "9 key-down 300\n",
                             &error))
        << error;

    // The log turns each callback into text. The callbacks are plain lambdas without captures, so
    // the log reaches them through the user pointer.
    std::vector<std::string> log;
    SWindowCallbacks callbacks;
    callbacks.user = &log;
    // No "size" entry is ever expected, so delivering scripted events must not report a resize.
    callbacks.size = [](void* user, int, int)
    { static_cast<std::vector<std::string>*>(user)->push_back("size"); };
    callbacks.key = [](void* user, int32_t key, int action, bool focused)
    {
        static_cast<std::vector<std::string>*>(user)->push_back(
            "key " + std::to_string(key) + " " + std::to_string(action) + " " + std::to_string(focused));
    };
    callbacks.mouseButton = [](void* user, int button, int action, bool focused)
    {
        static_cast<std::vector<std::string>*>(user)->push_back("button " + std::to_string(button) + " " +
                                                                std::to_string(action) + " " +
                                                                std::to_string(focused));
    };
    callbacks.mouseMove = [](void* user, double x, double y, bool focused)
    {
        char text[64];
        std::snprintf(text, sizeof text, "move %g %g %d", x, y, focused);
        static_cast<std::vector<std::string>*>(user)->push_back(text);
    };

    // Frame 1 gives its key-down (action 1) and then its key-up (action 0), all with focused set.
    // Asking for frame 1 again repeats nothing. Frame 4 also delivers frame 3's button press and
    // release, which no earlier call reached, ahead of its own move. Frame 8 is empty, which
    // leaves frame 9's key-down pending.
    const std::pair<uint64_t, std::vector<std::string>> frames[] = {
        {0, {}},
        {1, {"key 65 1 1", "key 65 0 1"}},
        {1, {}}, // a frame asked for twice delivers nothing new
        {4, {"button 1 1 1", "button 1 0 1", "move 7 -2.5 1"}},
        {8, {}},
    };
    for (const auto& [frame, expected] : frames)
    {
        log.clear();
        script.DeliverFrame(frame, callbacks);
        EXPECT_EQ(log, expected) << "frame " << frame;
    }
    // Without callbacks the remaining event is dropped, not delivered later.
    script.DeliverFrame(9, SWindowCallbacks{});
    // Clearing here leaves only what frame 10 sends, which must be nothing: frame 9's event went
    // to the empty callbacks.
    log.clear();
    script.DeliverFrame(10, callbacks);
    EXPECT_TRUE(log.empty());
}

// Inflates a PNG's single IDAT chunk after checking the chunk CRCs.
std::vector<uint8_t> InflatePng(const std::vector<uint8_t>& png, uint32_t* width, uint32_t* height)
{
    // Reads a big-endian 32-bit value, the byte order PNG uses for lengths, sizes and CRCs.
    auto u32 = [&](size_t at)
    {
        return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) |
               png[at + 3];
    };
    std::vector<uint8_t> idat;
    // Skips the 8-byte signature. Each chunk spans 12 bytes plus its data: a 4-byte length, a
    // 4-byte type, the data, and a 4-byte CRC.
    for (size_t at = 8; at + 12 <= png.size();)
    {
        uint32_t size = u32(at);
        std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        // The CRC covers the type and the data but not the length field, hence the size + 4 bytes
        // starting at the type.
        EXPECT_EQ(u32(at + 8 + size), crc32(0, &png[at + 4], size + 4)) << type;
        if (type == "IHDR")
        {
            *width = u32(at + 8);
            *height = u32(at + 12);
            // The IHDR bytes after width and height must say bit depth 8 and colour type 6, which
            // is RGBA in the PNG standard.
            EXPECT_EQ(png[at + 16], 8);
            EXPECT_EQ(png[at + 17], 6);
        }
        // If more than one IDAT appeared, only the last would be kept, so this helper relies on
        // the encoder writing a single one.
        if (type == "IDAT") idat.assign(png.begin() + long(at + 8), png.begin() + long(at + 8 + size));
        at += 12 + size;
    }
    // A 64 KiB buffer is far more than the test image needs. uncompress shrinks rawSize to the
    // bytes it actually wrote, and the resize then uses that.
    std::vector<uint8_t> raw(1 << 16);
    uLongf rawSize = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
    raw.resize(rawSize);
    return raw;
}

TEST(PngWriter, RowsAreStoredTopFirstWithFilterZero)
{
    // Two rows of three RGBA pixels make 24 bytes, the exact size EncodePng(3, 2, ...) needs.
    std::vector<uint8_t> rgba = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, //
                                 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    std::vector<uint8_t> png = EncodePng(3, 2, rgba);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> raw = InflatePng(png, &width, &height);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    // Each row gains a leading filter byte of 0, so there are two rows of 13 bytes in the input's
    // own top-to-bottom order.
    std::vector<uint8_t> expected = {0, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, //
                                     0, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    EXPECT_EQ(raw, expected);
    // Twenty-three bytes is one short of 3 × 2 × 4, and a zero width means no image; both give an
    // empty result.
    EXPECT_TRUE(EncodePng(3, 2, std::vector<uint8_t>(23)).empty());
    EXPECT_TRUE(EncodePng(0, 2, {}).empty());
}
} // namespace
