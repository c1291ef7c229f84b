// halcyra-tool music: makes short procedural pieces of music and shows what
// the game reads from an Ogg Vorbis file.

#include "audio/OGGPlayer.h"
#include "audio/OggDecoder.h"
#include "core/defblock/DefBlock.h"
#include "tools/assetlib/Json.h"
#include "tools/assetlib/audio/OggWriter.h"
#include "tools/assetlib/audio/Synth.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>

namespace
{
const char kUsage[] = "usage: halcyra-tool music gen RECIPE OUT.ogg\n"
                      "       halcyra-tool music info FILE.ogg\n"
                      "\n"
                      "gen   renders the music recipe RECIPE (definition-block text: RATE,\n"
                      "      CHANNELS, TEMPO, STEPS_PER_BEAT, REPEAT, QUALITY, VOLUME, SEED,\n"
                      "      SERIAL and a VOICES block of voices, each with a PATTERN of steps)\n"
                      "      and encodes it as Ogg Vorbis. The piece loops without a seam.\n"
                      "info  prints the channels, sample rate, frames and length (seconds) the\n"
                      "      game reads from FILE as JSON, and whether the music player can play\n"
                      "      it (one or two channels); a file the game cannot open is an error.\n";

int Generate(const std::string& recipePath, const std::string& outPath)
{
    CDefBlock block;
    if (!ReadRecipeFile(recipePath, block)) return 1;
    SMusicRecipe recipe;
    std::string error;
    if (!ReadMusicRecipe(block, &recipe, &error)) return ToolError("'" + recipePath + "': " + error);
    std::vector<float> samples = RenderMusic(recipe);
    SOggEncodeOptions options;
    options.channels = recipe.channels;
    options.sampleRate = recipe.rate;
    options.quality = recipe.quality;
    options.serial = recipe.serial;
    std::vector<uint8_t> ogg =
        EncodeOggVorbis(samples.data(), samples.size() / size_t(recipe.channels), options);
    Audio::SOggInfo info;
    if (ogg.empty() || !Audio::COggDecoder::ReadInfo(ogg.data(), static_cast<uint32_t>(ogg.size()), &info))
        return ToolError("'" + recipePath + "': the encoder refused this rate, channel count or quality");
    if (!WriteHostFile(outPath, ogg)) return ToolError("cannot write '" + outPath + "'");
    return 0;
}

int Info(const std::string& path)
{
    std::string bytes;
    if (!ReadHostFile(path, bytes)) return ToolError("cannot read '" + path + "'");
    Audio::SOggInfo info;
    if (bytes.size() > 0xFFFFFFFFu ||
        !Audio::COggDecoder::ReadInfo(reinterpret_cast<const uint8_t*>(bytes.data()),
                                      static_cast<uint32_t>(bytes.size()), &info))
        return ToolError("'" + path + "' is not an Ogg Vorbis file the game can open");
    bool playable = (info.channels == 1 || info.channels == 2) && info.rate >= Audio::COGGPlayer::kMinRate &&
                    info.rate <= Audio::COGGPlayer::kMaxRate;
    std::string out = "{\n  \"file\": " + JsonQuote(path) +
                      ",\n  \"format\": \"vorbis\",\n  \"channels\": " + std::to_string(info.channels) +
                      ",\n  \"rate\": " + std::to_string(info.rate) +
                      ",\n  \"frames\": " + std::to_string(info.frames) +
                      ",\n  \"length\": " + JsonFloat(double(info.frames) / info.rate) +
                      ",\n  \"playable\": " + (playable ? "true" : "false") + "\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunMusic(int argc, char** argv)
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

HALCYRA_TOOL_COMMAND("music", "make procedural music, inspect Ogg Vorbis files", RunMusic);
