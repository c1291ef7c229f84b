// halcyra-tool music: renders scores in ABC notation through a General MIDI
// soundfont, makes short procedural pieces, and shows what the game reads
// from an Ogg Vorbis file.

#include "audio/OGGPlayer.h"
#include "audio/OggDecoder.h"
#include "core/defblock/DefBlock.h"
#include "tools/assetlib/Json.h"
#include "tools/assetlib/audio/LoopSeam.h"
#include "tools/assetlib/audio/MidiFile.h"
#include "tools/assetlib/audio/OggWriter.h"
#include "tools/assetlib/audio/Synth.h"
#include "tools/halcyra-tool/Command.h"
#include "tools/halcyra-tool/ScoreRender.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Dispatches the three music subcommands from RunMusic. Render reads an ABC score, converts it to
// MIDI and synthesizes stereo float samples through a soundfont. It then either folds the tail
// into a seamless loop or trims the trailing silence, levels the result and encodes it. Gen builds
// samples from a definition-block recipe and encodes them, and info decodes only the header of an
// existing Ogg Vorbis file and prints it as JSON. Each returns a process exit status: 0 on
// success, and 1 on any failure it reports through ToolError.
const char kUsage[] = "usage: halcyra-tool music render SCORE.abc OUT.ogg [--soundfont SF2] [--loop]\n"
                      "                                [--rate HZ] [--quality Q]\n"
                      "       halcyra-tool music gen RECIPE OUT.ogg\n"
                      "       halcyra-tool music info FILE.ogg\n"
                      "\n"
                      "render turns the first tune of the ABC score SCORE into MIDI with abc2midi\n"
                      "      and plays it through the General MIDI soundfont SF2 (default\n"
                      "      /usr/share/sounds/sf2/TimGM6mb.sf2) into stereo Ogg Vorbis at HZ\n"
                      "      (default 32000) and quality Q (-0.1..1, default 0). With --loop the\n"
                      "      file is exactly as long as the score and repeats without a seam:\n"
                      "      the releases and reverb after the end sound over the beginning.\n"
                      "      Without it the file ends when the last release has died away.\n"
                      "      Every piece is levelled to -20 dBFS, its peaks below full scale.\n"
                      "gen   renders the music recipe RECIPE (definition-block text: RATE,\n"
                      "      CHANNELS, TEMPO, STEPS_PER_BEAT, REPEAT, QUALITY, VOLUME, SEED,\n"
                      "      SERIAL and a VOICES block of voices, each with a PATTERN of steps)\n"
                      "      and encodes it as Ogg Vorbis. The piece loops without a seam.\n"
                      "info  prints the channels, sample rate, frames and length (seconds) the\n"
                      "      game reads from FILE as JSON, and whether the music player can play\n"
                      "      it (one or two channels); a file the game cannot open is an error.\n";

// Reads and validates the recipe, renders interleaved samples, then encodes them with the recipe's
// channels, rate, quality and serial. The encoder gets frames, not samples, so 64000 stereo
// samples are passed as 32000 frames. A failed recipe read returns 1 with no message of its own
// here.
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
    // The encoded bytes are read back with the game's own decoder. An empty buffer, or a header
    // that decoder cannot parse, is treated as the encoder refusing these settings, and nothing is
    // written.
    if (ogg.empty() || !Audio::COggDecoder::ReadInfo(ogg.data(), static_cast<uint32_t>(ogg.size()), &info))
        return ToolError("'" + recipePath + "': the encoder refused this rate, channel count or quality");
    if (!WriteHostFile(outPath, ogg)) return ToolError("cannot write '" + outPath + "'");
    return 0;
}

constexpr char kDefaultSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr size_t kMaxScoreBytes = 1 << 20;
constexpr double kMaxSongSeconds = 600.0;
// Every piece at one loudness (-20 dBFS), its peaks below full scale so the
// encoder's ripple does not clip.
constexpr float kLevel = 0.1f;
constexpr float kPeak = 0.89f;

// Holds the parsed render command line: the paths, the soundfont and rate handed to the MIDI
// renderer, and the encoder quality and loop flag that are applied after synthesis.
struct SRenderArgs
{
    std::string score, out;
    SSongRenderOptions song;
    float quality = 0.0f;
    bool loop = false;
};

// Scans from argv[2] on, since argv[1] is the word render. A value option takes the next argument
// only when one exists; otherwise the option word falls through to the positional list. A dash
// argument counts as an unknown option only after the first positional, so a leading one becomes
// the score path and Render rejects it.
bool ParseRenderArgs(int argc, char** argv, SRenderArgs* args, std::string* error)
{
    std::vector<std::string> positional;
    args->song.soundfont = kDefaultSoundFont;
    for (int i = 2; i < argc; ++i)
    {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--loop")
            args->loop = true;
        else if (a == "--soundfont" && hasValue)
            args->song.soundfont = argv[++i];
        else if (a == "--rate" && hasValue)
        {
            char* end = nullptr;
            long rate = std::strtol(argv[++i], &end, 10);
            // strtol leaves end at the first unparsed character, so trailing text such as 44100k
            // fails the *end test. An empty value parses as 0, leaves *end at the terminator and
            // is caught by the lower bound.
            if (*end || rate < 8000 || rate > 96000)
                return (*error = std::string("--rate '") + argv[i] + "' is not a rate of 8000..96000 Hz"), false;
            args->song.rate = uint32_t(rate);
        }
        else if (a == "--quality" && hasValue)
        {
            char* end = nullptr;
            float q = std::strtof(argv[++i], &end);
            // The negated range test also rejects NaN, which compares false against both bounds.
            if (*end || !(q >= -0.1f && q <= 1.0f))
                return (*error = std::string("--quality '") + argv[i] + "' is not a quality of -0.1..1"), false;
            args->quality = q;
        }
        else if (!a.empty() && a[0] == '-' && positional.size() >= 1)
            return (*error = "unknown option '" + a + "'"), false;
        else
            positional.push_back(a);
    }
    if (positional.size() != 2) return (*error = "render takes a score and an output file"), false;
    args->score = positional[0];
    args->out = positional[1];
    return true;
}

// Same score, same serial: the output depends on nothing but the input.
int SerialOf(const std::string& text)
{
    // Folds each byte of the whole score text into a 32-bit multiplicative hash. Masking off the
    // top bit keeps the result a non-negative int, so every score maps into 0..2147483647.
    uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return int(h & 0x7FFFFFFF);
}

// Runs the render steps in order: parse, read and size-check the score, convert it to MIDI, and
// require at least one sounding note and a length within 0..600 s. It then synthesizes, shapes the
// ending, levels, encodes and writes. Every check stops with a message before any output file is
// written.
int Render(int argc, char** argv)
{
    SRenderArgs args;
    std::string error;
    if (!ParseRenderArgs(argc, argv, &args, &error)) return ToolError(error);
    // The path never reaches abc2midi (it reads a private copy), but one that
    // reads as an option is a mistake in the command line.
    if (args.score.empty()) return ToolError("the score path is empty");
    if (args.score[0] == '-')
        return ToolError("score path '" + args.score + "' reads as an option; write it as ./" + args.score);
    std::string text;
    if (!ReadHostFile(args.score, text)) return ToolError("cannot read '" + args.score + "'");
    if (text.size() > kMaxScoreBytes)
        return ToolError("'" + args.score + "' is larger than " + std::to_string(kMaxScoreBytes) + " bytes");
    std::vector<uint8_t> midi;
    if (!ConvertScoreToMidi(text, &midi, &error)) return ToolError("'" + args.score + "': " + error);
    SMidiSong song;
    if (!ReadMidiFile(midi.data(), midi.size(), &song, &error))
        return ToolError("'" + args.score + "': abc2midi made an unreadable MIDI file: " + error);
    bool notes = false;
    // A note-on status 0x9n with velocity 0 acts as a note-off, so only a nonzero velocity proves
    // that the song sounds.
    for (const SMidiEvent& e : song.events) notes = notes || ((e.status & 0xF0) == 0x90 && e.data2 > 0);
    if (!notes || song.lengthSeconds <= 0.0) return ToolError("'" + args.score + "' plays no notes");
    if (song.lengthSeconds > kMaxSongSeconds)
        return ToolError("'" + args.score + "' lasts longer than " + std::to_string(int(kMaxSongSeconds)) + " s");

    std::vector<float> samples;
    if (!RenderMidiSong(song, args.song, &samples, &error)) return ToolError(error);
    // The loop length is the score length in frames, rounded: 12.5 s at 32000 Hz gives 400000
    // frames. The last argument is the stereo channel count.
    if (args.loop)
        FoldTailIntoLoop(samples, size_t(std::llround(song.lengthSeconds * args.song.rate)), 2);
    else
    {
        // Drops trailing frames while both channels of the last frame are below 1e-4 in magnitude.
        // A wholly silent render shrinks to zero frames.
        size_t frames = samples.size() / 2;
        while (frames > 0 && std::fabs(samples[frames * 2 - 1]) < 1e-4f && std::fabs(samples[frames * 2 - 2]) < 1e-4f)
            --frames;
        samples.resize(frames * 2);
    }
    // Levelling runs after trimming or folding, so the loudness is measured over exactly the
    // samples that get encoded.
    NormaliseLevel(samples, kLevel, kPeak);

    SOggEncodeOptions options;
    options.channels = 2;
    options.sampleRate = args.song.rate;
    options.quality = args.quality;
    // The serial is derived from the score text alone, not from the paths, so the same score
    // always gets the same stream serial.
    options.serial = SerialOf(text);
    std::vector<uint8_t> ogg = EncodeOggVorbis(samples.data(), samples.size() / 2, options);
    if (ogg.empty()) return ToolError("'" + args.score + "': the encoder refused this rate or quality");
    if (!WriteHostFile(args.out, ogg)) return ToolError("cannot write '" + args.out + "'");
    return 0;
}

// Decodes only the header information. Files larger than 32 bits can address are refused before
// the cast that ReadInfo needs. Playable also requires the rate to lie within the music player's
// limits. The length is frames over rate: 64000 frames at 32000 Hz prints 2.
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
    // A help flag anywhere on the line prints usage to stdout and succeeds. Otherwise render
    // accepts any argument count and parses its own, while gen needs exactly two operands and info
    // exactly one. Anything else prints usage to stderr with status 1.
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return Render(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "gen") == 0) return Generate(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    std::fputs(kUsage, stderr);
    return 1;
}
} // namespace

HALCYRA_TOOL_COMMAND("music", "render scores, make procedural music, inspect Ogg Vorbis files", RunMusic);
