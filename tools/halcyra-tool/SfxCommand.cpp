// halcyra-tool sfx: makes sound effects from recipes and shows what the game
// reads from a wave file.

#include "audio/WaveFile.h"
#include "core/defblock/DefBlock.h"
#include "tools/assetlib/Json.h"
#include "tools/assetlib/audio/Synth.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>

namespace
{
const char kUsage[] = "usage: halcyra-tool sfx gen RECIPE OUT.wav\n"
                      "       halcyra-tool sfx info FILE.wav\n"
                      "\n"
                      "gen   renders the sound-effect recipe RECIPE (definition-block text: RATE,\n"
                      "      BITS, VOLUME, SEED, LENGTH and a LAYERS block of oscillator and noise\n"
                      "      layers with envelopes and pitch sweeps) into a mono wave file in the\n"
                      "      exact layout the game loads. Game code names the sound X.snd; the\n"
                      "      file is X.wav.\n"
                      "info  prints the format, sample rate, frames and length (seconds) the game\n"
                      "      reads from FILE as JSON; a file the game refuses is an error.\n";

int Generate(const std::string& recipePath, const std::string& outPath)
{
    CDefBlock block;
    if (!ReadRecipeFile(recipePath, block)) return 1;
    SSfxRecipe recipe;
    std::string error;
    if (!ReadSfxRecipe(block, &recipe, &error)) return ToolError("'" + recipePath + "': " + error);
    std::vector<uint8_t> wave = BuildSfxWave(recipe, RenderSfx(recipe));
    // What we write must be what the game loads.
    Audio::EWaveResult check = Audio::ReadWave(wave.data(), static_cast<uint32_t>(wave.size()), nullptr);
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
    if (bytes.size() > 0xFFFFFFFFu) return ToolError("'" + path + "' is larger than any file the game reads");
    Audio::SWaveInfo info;
    Audio::EWaveResult result = Audio::ReadWave(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                static_cast<uint32_t>(bytes.size()), &info);
    if (result != Audio::WAVE_OK)
        return ToolError("'" + path +
                         "' is not a sound effect the game can load: " + Audio::GetWaveResultText(result));
    std::string out =
        "{\n  \"file\": " + JsonQuote(path) + ",\n  \"format\": \"" + (info.bits == 8 ? "mono8" : "mono16") +
        "\",\n  \"channels\": 1,\n  \"bits\": " + std::to_string(info.bits) +
        ",\n  \"rate\": " + std::to_string(info.rate) + ",\n  \"frames\": " + std::to_string(info.frames) +
        ",\n  \"length\": " + JsonFloat(double(info.frames) / info.rate) + "\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunSfx(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (argc == 4 && std::strcmp(argv[1], "gen") == 0) return Generate(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    std::fputs(kUsage, stderr);
    return 1;
}
} // namespace

HALCYRA_TOOL_COMMAND("sfx", "make sound effects from recipes, inspect wave files", RunSfx);
