// Seeds for the settings, preload-list and recipe fuzzers:
// the demo content's own files where it has them, plus small generated files
// for what the demo does not use (key bindings, damaged values, music
// recipes).

#include "fuzz/seeds/Seeds.h"

#include <filesystem>
#include <fstream>
#include <sstream>

// Builds the seed corpora for the settings, preload and recipe fuzz targets. It copies matching
// files from the demo's data-src folders and adds small hand-written inputs for cases the demo
// files do not reach. ReadSource reads one file whole. AddSourceFiles walks a folder tree and
// passes each match to the writer. Each Write function is registered with HALCYRA_FUZZ_SEEDS, so
// the seeds tool runs it into that target's own folder.
static std::string ReadSource(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file ending in extension below the demo source folder, named after
// its path so that equal file names in different folders stay apart.
static void AddSourceFiles(CSeedWriter& out, const std::string& folder, const char* extension)
{
    std::string root = std::string(HALCYRA_SOURCE_DIR) + "/data-src/" + folder;
    std::error_code error;
    // With the error_code form, a missing folder or a failing step sets error instead of throwing.
    // The loop then ends, and the target gets only the generated seeds.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    {
        // Directories and other files are skipped. The comparison includes the dot, so extension
        // must be given as ".txt", not "txt".
        if (!it->is_regular_file() || it->path().extension() != extension) continue;
        // A file at E1/hero.txt below root becomes the seed E1_hero.txt, which the writer puts
        // directly in the target folder.
        std::string name = std::filesystem::relative(it->path(), root).string();
        for (char& c : name)
            if (c == '/') c = '_';
        out.Add(name, ReadSource(it->path()));
    }
}

static void WriteSettingsSeeds(CSeedWriter& out)
{
    std::string config = ReadSource(std::string(HALCYRA_SOURCE_DIR) + "/data-src/DataPC/Config.cfg");
    std::string saved = "*WIDTH 1280\n*HEIGHT 720\n*FULLSCREEN 0\n*VSYNC 1\n*FSAA 4\n*QUALITY 1\n"
                        "*MUSIC 0.500000\n*SOUND 0.750000\n*LANGUAGE 2\n*JUMP 87\n*JUMP_INPUT 1\n"
                        "*USE 1\n*USE_INPUT 0\n*RUN2 0\n*RUN2_INPUT 1\n";
    out.Add("demo-config", config);
    // The demo config and a saved-settings text in one input, separated by a single NUL byte.
    out.Add("config-and-saved", config + std::string(1, '\0') + saved);
    // The developer text is followed by a trailing NUL byte, with nothing after it.
    out.Add("developer", std::string("*DEFAULT_GAME_MODE \"MAIN\" *START_LEVEL \"Levels/E1/L1.lvl\" "
                                     "*NOTIFY_CONNECTION_EVENTS 0 *COMPRESS_LIGHTMAPS 0") +
                             std::string(1, '\0'));
    // A leading NUL byte, then values out of range or of the wrong kind. 4294967295 is UINT32_MAX,
    // 2147483648 is one past INT32_MAX, 1e40 is beyond float range, and there are quoted strings
    // where numbers are expected and a hex literal.
    out.Add("damaged-values", std::string(1, '\0') +
                                  "*WIDTH -1 *HEIGHT 4294967295 *QUALITY -1 *MUSIC -3 *SOUND 1e40 "
                                  "*LANGUAGE \"EN\" *JUMP \"SPACE\" *LEFT 1e30 *LEFT_INPUT -2 *FSAA 0x10 "
                                  "*FULLSCREEN \"yes\" *RIGHT2 2147483648");
}
HALCYRA_FUZZ_SEEDS("settings_fuzz", WriteSettingsSeeds);

static void WritePreloadSeeds(CSeedWriter& out)
{
    AddSourceFiles(out, "packs", ".txt");
    // A duplicated file, a name with a bad character, an entry without *FILE, an empty file name,
    // and a second *MODELS block after the other kinds.
    out.Add("every-kind",
            "*MODELS { { *FILE \"Models/Vael.mdl\" } { *FILE \"Models/Vael.mdl\" } { *FILE \"bad!.mdl\" } }\n"
            "*ANIMS { { *FILE \"AnimGraphs/Vael.ag\" } }\n*TEXTURES { { *FILE \"Textures/a.tex\" } { *X 1 } }\n"
            "*PARTICLES { { *FILE \"Particles/Aire01.ps\" } }\n*SOUNDS { { *FILE \"Sounds/paso1.snd\" } "
            "{ *FILE \"\" } }\n*MODELS { { *FILE \"Models/second-block.mdl\" } }");
}
HALCYRA_FUZZ_SEEDS("preload_fuzz", WritePreloadSeeds);

static void WriteRecipeSeeds(CSeedWriter& out)
{
    AddSourceFiles(out, "models", ".txt");
    AddSourceFiles(out, "anims", ".txt");
    AddSourceFiles(out, "audio", ".txt");
    // A generated music recipe with two voices: a triangle wave playing a note pattern, and a
    // noise voice with a downward frequency sweep.
    out.Add("music.txt", "*RATE 11025 *CHANNELS 2 *TEMPO 180 *STEPS_PER_BEAT 2 *REPEAT 2 *VOLUME 0.7 *SEED 5\n"
                         "*VOICES\n{\n  { *WAVE \"triangle\" *PATTERN \"C4 . E4 . G4 - Bb3 .\" *GAIN 0.5 *PAN -0.3 }\n"
                         "  { *WAVE \"noise\" *PATTERN \"x - x -\" *FREQ 110 *SWEEP -24 *SWEEP_TIME 0.08 }\n}\n");
}
HALCYRA_FUZZ_SEEDS("recipe_fuzz", WriteRecipeSeeds);
