// halcyra-tool sfx: makes sound effects from recipes and shows what the game
// reads from a wave file.

#include "audio/WaveFile.h"
#include "core/defblock/DefBlock.h"
#include "tools/assetlib/Json.h"
#include "tools/assetlib/audio/Synth.h"
#include "tools/halcyra-tool/Command.h"
#include "tools/halcyra-tool/SoundFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Handles the 'sfx' subcommands, which RunSfx picks by their word and argument count. Generate
// parses a recipe from definition-block text, renders it and packs the samples into an in-memory
// wave image. It then passes that image through the game's ReadWave before writing it. Info runs
// ReadWave on a file and prints the result as JSON; on refusal it prints the game's reason plus a
// libsndfile description instead. Convert parses its options and hands the work to
// ConvertSoundFile.
const char kUsage[] = "usage: halcyra-tool sfx gen RECIPE OUT.wav\n"
                      "       halcyra-tool sfx info FILE.wav\n"
                      "       halcyra-tool sfx convert IN OUT.wav [--rate HZ] [--mono]\n"
                      "\n"
                      "gen   renders the sound-effect recipe RECIPE (definition-block text: RATE,\n"
                      "      BITS, VOLUME, SEED, LENGTH and a LAYERS block of oscillator and noise\n"
                      "      layers with envelopes and pitch sweeps) into a mono wave file in the\n"
                      "      exact layout the game loads. Game code names the sound X.snd; the\n"
                      "      file is X.wav.\n"
                      "info  prints the format, sample rate, frames and length (seconds) the game\n"
                      "      reads from FILE as JSON; a file the game refuses is an error, with\n"
                      "      what the file really holds.\n"
                      "convert  turns any sound file libsndfile reads (WAV of any layout, FLAC,\n"
                      "      Ogg Vorbis, AIFF, ...) into the wave layout the game loads: 16-bit (8-bit\n"
                      "      sources stay 8-bit) at the file's rate or at --rate HZ (resampled).\n"
                      "      Sound effects are mono: a file of several channels needs --mono, which\n"
                      "      mixes them down.\n";

int Generate(const std::string& recipePath, const std::string& outPath)
{
    CDefBlock block;
    if (!ReadRecipeFile(recipePath, block)) return 1;
    SSfxRecipe recipe;
    std::string error;
    if (!ReadSfxRecipe(block, &recipe, &error)) return ToolError("'" + recipePath + "': " + error);
    // The recipe and the rendered samples both go to BuildSfxWave, which returns the whole file
    // image in memory.
    std::vector<uint8_t> wave = BuildSfxWave(recipe, RenderSfx(recipe));
    // What we write must be what the game loads.
    Audio::EWaveResult check = Audio::ReadWave(wave.data(), static_cast<uint32_t>(wave.size()), nullptr);
    // A refusal here means the tool and the game disagree, so it is reported as internal and
    // nothing is written.
    if (check != Audio::WAVE_OK)
        return ToolError("internal: the rendered wave is refused: " +
                         std::string(Audio::GetWaveResultText(check)));
    if (!WriteHostFile(outPath, wave)) return ToolError("cannot write '" + outPath + "'");
    return 0;
}

int Info(const std::string& path)
{
    std::string bytes;
    if (!ReadHostFile(path, bytes)) return ToolError("cannot read '" + path + "'");
    // ReadWave takes a 32-bit size, so a larger file is refused here before the cast below would
    // cut it.
    if (bytes.size() > 0xFFFFFFFFu) return ToolError("'" + path + "' is larger than any file the game reads");
    Audio::SWaveInfo info;
    Audio::EWaveResult result = Audio::ReadWave(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                static_cast<uint32_t>(bytes.size()), &info);
    if (result != Audio::WAVE_OK)
    {
        // The game's reason says which check failed; the file itself may be
        // perfectly good sound in another layout, so say what it holds.
        std::string reason = Audio::GetWaveResultText(result);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
        // Bytes 20 and 21 hold the format tag low byte first, so FE then FF is the tag 0xFFFE that
        // the message names.
        if (result == Audio::WAVE_NOT_PCM && b[20] == 0xFE && b[21] == 0xFF)
            reason = "it uses the extensible wave layout (format tag 0xFFFE), which the game does not read";
        return ToolError("'" + path + "' is not a sound effect the game can load: " + reason +
                         "\n  the file: " + DescribeSoundFile(path) +
                         "\n  'halcyra-tool sfx convert' writes it in the layout the game reads");
    }
    // The JSON always reports one channel and picks mono8 or mono16 from the bit depth. Length is
    // frames divided by rate, so 22050 frames at 44100 Hz give 0.5 seconds.
    std::string out =
        "{\n  \"file\": " + JsonQuote(path) + ",\n  \"format\": \"" + (info.bits == 8 ? "mono8" : "mono16") +
        "\",\n  \"channels\": 1,\n  \"bits\": " + std::to_string(info.bits) +
        ",\n  \"rate\": " + std::to_string(info.rate) + ",\n  \"frames\": " + std::to_string(info.frames) +
        ",\n  \"length\": " + JsonFloat(double(info.frames) / info.rate) + "\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int Convert(int argc, char** argv)
{
    SSoundConvertOptions options;
    // Options start at argv[4] because argv[2] and argv[3] are IN and OUT. A --rate with no value
    // after it falls to the unknown-option error.
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--mono") == 0)
            options.mono = true;
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            const unsigned long rate = std::strtoul(argv[++i], &end, 10);
            // The whole argument must be decimal digits and above 0. The upper bound keeps the
            // value within 32 bits where unsigned long is wider. The 1000 .. 192000 Hz range is
            // checked later, inside ConvertSoundFile.
            if (!end || *end || rate == 0 || rate > 0xFFFFFFFFul)
                return ToolError(std::string("sfx convert: bad rate '") + argv[i] + "'");
            options.rate = uint32_t(rate);
        }
        else
            return ToolError(std::string("sfx convert: unknown option '") + argv[i] + "'\n" + kUsage);
    }
    std::string error;
    if (!ConvertSoundFile(argv[2], argv[3], options, error)) return ToolError("sfx convert: " + error);
    return 0;
}

int RunSfx(int argc, char** argv)
{
    // A help flag anywhere in the arguments wins over the subcommand.
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // gen and info need an exact argument count, while convert needs at least IN and OUT with
    // options after them. Anything else prints the usage to standard error and returns 1.
    if (argc == 4 && std::strcmp(argv[1], "gen") == 0) return Generate(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "convert") == 0) return Convert(argc, argv);
    std::fputs(kUsage, stderr);
    return 1;
}
} // namespace

HALCYRA_TOOL_COMMAND("sfx", "make sound effects from recipes, inspect wave files", RunSfx);
