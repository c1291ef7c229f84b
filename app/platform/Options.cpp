/*
 * Parses the command line into SAppOptions in one left-to-right pass. Each option either sets a
 * flag or takes one value (two for --screenshot-every) and checks it. The result tells the caller
 * to run, to exit after printing help or version text, or to exit with the error message, which
 * always ends with a hint to run --help. A repeated option overwrites its earlier value. The first
 * error, --help or --version ends the scan, so later arguments are never looked at.
 */
#include "app/platform/Options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace
{
const char kUsage[] =
    "usage: halcyra [OPTIONS]\n"
    "\n"
    "Without options the game starts as usual: settings from System.cfg, fullscreen\n"
    "unless configured otherwise.\n"
    "\n"
    "  --data DIR               data root holding DataPC/, content2/ or DataEXT/\n"
    "                           (default: $HALCYRA_DATA_ROOT, the current folder, the\n"
    "                           program's folder, the installed share folder)\n"
    "  --user-dir DIR           settings and saved games (default: $HALCYRA_USER_DIR,\n"
    "                           else $XDG_DATA_HOME/Kestrelworks/Halcyra/)\n"
    "  --windowed               play in a window this time\n"
    "  --size WxH               window size for this run (e.g. 1280x720)\n"
    "  --frames N               quit after N frames\n"
    "  --fixed-dt S             every frame lasts S seconds (deterministic runs)\n"
    "  --input FILE             scripted input, one event a line:\n"
    "                             FRAME key-down|key-up CODE\n"
    "                             FRAME mouse-down|mouse-up BUTTON  (0 left, 1 right, 2 middle)\n"
    "                             FRAME mouse-move X Y\n"
    "  --record FILE            record the run's input in the same form\n"
    "  --screenshot FILE.png    save the last frame\n"
    "  --screenshot-every K DIR save every K-th frame into DIR\n"
    "  --report FILE.json       write frames run, exit reason and final game mode\n"
    "  --max-restarts N         end the run instead of restarting an (N+1)-th time\n"
    "  --level PATH             start straight in a level file of the data (e.g.\n"
    "                           Levels/E1/L1.txt) as the test level; the saved games\n"
    "                           are left untouched for the whole run\n"
    "  --help, --version\n";

// Accepts only text that from_chars consumes completely, so '12x', ' 12' and '' are rejected. For
// unsigned targets a leading minus fails, and values too large for T fail as out of range.
template <typename T> bool ParseInteger(std::string_view text, T* out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool ParseSize(std::string_view text, uint32_t* width, uint32_t* height)
{
    // Splits at the first 'x': '1280x720' gives 1280 and 720. 'x720' fails on the empty width, and
    // '12x34x5' fails because '34x5' is not fully consumed.
    size_t x = text.find('x');
    return x != std::string_view::npos && ParseInteger(text.substr(0, x), width) &&
           ParseInteger(text.substr(x + 1), height) && *width > 0 && *height > 0 && *width <= 16384 &&
           *height <= 16384;
}

bool ParseSeconds(std::string_view text, double* out)
{
    // from_chars also reads 'inf' and 'nan', which the isfinite test turns away; what remains must
    // be above 0 and at most one hour.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(*out) &&
           *out > 0.0 && *out <= 3600.0;
}
} // namespace

const char* GetUsageText()
{
    return kUsage;
}

EOptionsResult ParseOptions(int argc, const char* const* argv, SAppOptions& options, std::string* message)
{
    // Every error path goes through here, so each message carries the --help hint.
    auto fail = [&](const std::string& text)
    {
        *message = text + "\nRun 'halcyra --help' for the options.";
        return OPTIONS_ERROR;
    };
    for (int i = 1; i < argc; ++i)
    {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            *message = kUsage;
            return OPTIONS_EXIT;
        }
        if (arg == "--version")
        {
            *message = std::string("halcyra ") + HALCYRA_VERSION + "\n";
            return OPTIONS_EXIT;
        }
        if (arg == "--windowed")
        {
            options.windowed = true;
            continue;
        }
        // --screenshot-every is the only option with two values, so it alone needs two following
        // arguments.
        const bool two = arg == "--screenshot-every";
        const int needed = two ? 2 : 1;
        // Too few arguments remain for a value. The message depends on whether the word is a bare
        // argument, a known option missing its value, or an unknown option.
        if (i + needed >= argc)
        {
            if (arg.substr(0, 2) != "--") return fail("unexpected argument '" + std::string(arg) + "'");
            static const char* const kWithValue[] = {"--data",  "--user-dir",    "--frames",     "--fixed-dt",
                                                     "--input", "--record",      "--screenshot", "--report",
                                                     "--size",  "--max-restarts", "--level"};
            for (const char* name : kWithValue)
                if (arg == name) return fail(std::string(arg) + " needs a value");
            if (two) return fail("--screenshot-every needs K and DIR");
            return fail("unknown option '" + std::string(arg) + "'");
        }
        // Enough arguments remain, so argv[i + 1] exists. It is taken as the value even if it
        // starts with '--', so '--data --windowed' sets the data root to '--windowed'.
        std::string_view value = argv[i + 1];
        if (arg == "--data")
            options.dataRoot = value;
        else if (arg == "--user-dir")
            options.userDir = value;
        else if (arg == "--input")
            options.inputPath = value;
        else if (arg == "--record")
            options.recordPath = value;
        else if (arg == "--screenshot")
            options.screenshotPath = value;
        else if (arg == "--report")
            options.reportPath = value;
        else if (arg == "--level")
        {
            if (value.empty()) return fail("--level needs a level file, e.g. Levels/E1/L1.txt");
            options.startLevel = value;
        }
        else if (arg == "--frames")
        {
            // frames is signed, so '-3' parses and is then turned away by the lower bound rather
            // than by ParseInteger.
            if (!ParseInteger(value, &options.frames) || options.frames < 1)
                return fail("--frames needs a whole number of at least 1, not '" + std::string(value) + "'");
        }
        else if (arg == "--max-restarts")
        {
            if (!ParseInteger(value, &options.maxRestarts) || options.maxRestarts < 0)
                return fail("--max-restarts needs a whole number of at least 0, not '" + std::string(value) +
                            "'");
        }
        else if (arg == "--fixed-dt")
        {
            if (!ParseSeconds(value, &options.fixedDt))
                return fail("--fixed-dt needs seconds above 0 (e.g. 0.016666), not '" + std::string(value) +
                            "'");
        }
        else if (arg == "--size")
        {
            if (!ParseSize(value, &options.width, &options.height))
                return fail("--size needs WIDTHxHEIGHT (1 to 16384 each), not '" + std::string(value) + "'");
        }
        else if (two)
        {
            if (!ParseInteger(value, &options.screenshotEvery) || options.screenshotEvery < 1)
                return fail("--screenshot-every needs K of at least 1, not '" + std::string(value) + "'");
            // The directory is taken as given; only K is checked.
            options.screenshotDir = argv[i + 2];
        }
        else
            return fail("unknown option '" + std::string(arg) + "'");
        // Skips the value words so the next pass does not read them as options.
        i += needed;
    }
    return OPTIONS_RUN;
}
