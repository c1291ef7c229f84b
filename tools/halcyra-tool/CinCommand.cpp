// halcyra-tool cin: what the game reads from a film (".cin"): its segments on
// the timeline, with the same key table and list rules as the player.

#include "audio/OGGPlayer.h"
#include "audio/OggDecoder.h"
#include "core/cinematic/CinematicFormat.h"
#include "core/defblock/DefBlock.h"
#include "core/filesystem/FileSystem.h"
#include "tools/assetlib/Json.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace CinematicFormat;

namespace
{
const char kUsage[] = "usage: halcyra-tool cin info [--data ROOT] FILE.cin\n"
                      "\n"
                      "info  prints the film's project size, length and every segment (kind,\n"
                      "      start time, duration, end, fades, draw priority and its file or\n"
                      "      text) as JSON, in the order the game reads them. With --data, music\n"
                      "      without DURATION lasts its piece as the game finds it under ROOT;\n"
                      "      without, such music counts as missing (5 s). A film the game\n"
                      "      refuses (unreadable, or a list whose start times decrease) is an\n"
                      "      error.\n";

const char* FadeName(int32_t fade)
{
    return fade == FADE_FADE ? "FADE" : "REPLACE";
}

// Lists the segments as the player would create them.
class CInfoReader final : public IListReader
{
  public:
    explicit CInfoReader(bool haveData) : m_haveData(haveData) {}

    void ReadSegment(int32_t kind, const CDefBlock& block, float defaultStart, float* start,
                     float* duration) override
    {
        SSegmentKeys keys;
        ReadSegmentKeys(block, defaultStart, &keys);
        std::string extra;
        if (kind == KIND_IMAGE)
        {
            SImageKeys image;
            ReadImageKeys(block, &image);
            extra = ",\n      \"image\": " + (image.hasImage ? JsonQuote(image.image) : std::string("null"));
        }
        else if (kind == KIND_TEXT)
        {
            STextKeys text;
            ReadTextKeys(block, false, &text);
            extra = ",\n      \"text\": " + JsonQuote(text.text) +
                    ",\n      \"translate\": " + (text.translate ? "true" : "false");
        }
        else
        {
            SMusicKeys music;
            ReadMusicKeys(block, &music);
            float length = -1.0f;
            if (music.hasMusic && m_haveData) length = PieceLength(music.music);
            if (!keys.durationGiven && length >= 0.0f) keys.duration = length;
            extra = ",\n      \"music\": " + (music.hasMusic ? JsonQuote(music.music) : std::string("null")) +
                    ",\n      \"playable\": " + (length >= 0.0f ? "true" : "false") +
                    ",\n      \"volume\": " + JsonFloat(music.volume);
        }
        *start = keys.time;
        *duration = keys.duration;
        if (!m_segments.empty()) m_segments += ",";
        m_segments += "\n    {\n      \"kind\": \"" + std::string(kKindNames[kind]) +
                       "\",\n      \"index\": " + std::to_string(m_counts[kind]++) +
                       ",\n      \"time\": " + JsonFloat(keys.time) +
                       ",\n      \"duration\": " + JsonFloat(keys.duration) +
                       ",\n      \"end\": " + JsonFloat(double(keys.time) + keys.duration) +
                       ",\n      \"duration_given\": " + (keys.durationGiven ? "true" : "false") +
                       ",\n      \"start_fade\": \"" + FadeName(keys.startFade) +
                       "\",\n      \"start_fade_duration\": " + JsonFloat(keys.startFadeDuration) +
                       ",\n      \"end_fade\": \"" + FadeName(keys.endFade) +
                       "\",\n      \"end_fade_duration\": " + JsonFloat(keys.endFadeDuration) +
                       ",\n      \"draw_priority\": " + std::to_string(keys.drawPriority) + extra + "\n    }";
    }

    const std::string& GetSegments() const { return m_segments; }

  private:
    // The piece's length in seconds, or -1 when the music player could not
    // play it.
    static float PieceLength(const std::string& path)
    {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = CFileSystem::Get()->ReadWholeFile(path, &size);
        Audio::SOggInfo info;
        if (!bytes || !Audio::COggDecoder::ReadInfo(bytes.get(), size, &info)) return -1.0f;
        if (info.channels < 1 || info.channels > 2 || info.rate < Audio::COGGPlayer::kMinRate ||
            info.rate > Audio::COGGPlayer::kMaxRate)
            return -1.0f;
        return float(double(info.frames) / double(info.rate));
    }

    bool m_haveData;
    std::string m_segments;
    int32_t m_counts[kKindCount] = {};
};

int Info(const std::string& path, const std::string& dataRoot)
{
    std::string text;
    if (!ReadHostFile(path, text)) return ToolError("cin: cannot read '" + path + "'");
    const bool haveData = !dataRoot.empty();
    if (haveData && !StartToolFileSystem(dataRoot, "")) return 1;
    CDefBlock root;
    if (!root.LoadFromMemory(path, text.data(), text.size()))
    {
        if (haveData) StopToolFileSystem();
        return ToolError("cin: '" + path + "' is not a definition block");
    }
    SSegmentKeys keys;
    ReadSegmentKeys(root, 0.0f, &keys);
    SProjectKeys project;
    ReadProjectKeys(root, &project);
    CInfoReader reader(haveData);
    float largestEnd = 0.0f;
    const bool valid = ReadLists(root, &reader, &largestEnd);
    if (haveData) StopToolFileSystem();
    if (!valid)
        return ToolError("cin: '" + path + "' is refused: a list's start times decrease");
    if (!keys.durationGiven) keys.duration = largestEnd;
    std::string out = "{\n  \"file\": " + JsonQuote(path) +
                      ",\n  \"project\": [" + JsonFloat(project.sizeX) + ", " + JsonFloat(project.sizeY) +
                      "],\n  \"background\": [" + JsonFloat(project.background[0]) + ", " +
                      JsonFloat(project.background[1]) + ", " + JsonFloat(project.background[2]) + ", " +
                      JsonFloat(project.background[3]) + "],\n  \"time\": " + JsonFloat(keys.time) +
                      ",\n  \"duration\": " + JsonFloat(keys.duration) +
                      ",\n  \"duration_given\": " + (keys.durationGiven ? "true" : "false") +
                      ",\n  \"start_fade\": \"" + FadeName(keys.startFade) +
                      "\",\n  \"end_fade\": \"" + FadeName(keys.endFade) +
                      "\",\n  \"segments\": [" + reader.GetSegments() + (reader.GetSegments().empty() ? "" : "\n  ") +
                      "]\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunCin(int argc, char** argv)
{
    std::string dataRoot, file;
    bool info = false;
    for (int i = 1; i < argc; ++i)
    {
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            dataRoot = argv[++i];
        else if (i == 1 && std::strcmp(argv[i], "info") == 0)
            info = true;
        else if (argv[i][0] == '-' || !file.empty() || !info)
            return ToolError(std::string("cin: bad argument '") + argv[i] + "'\n" + kUsage);
        else
            file = argv[i];
    }
    if (!info || file.empty()) return ToolError(std::string("cin: missing command or FILE\n") + kUsage);
    return Info(file, dataRoot);
}
} // namespace

HALCYRA_TOOL_COMMAND("cin", "show the timeline of a film (.cin)", RunCin);
