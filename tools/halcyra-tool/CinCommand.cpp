// halcyra-tool cin: what the game reads from a film (".cin"): its segments on
// the timeline, with the same key table and list rules as the player.

#include "audio/OGGPlayer.h"
#include "audio/OggDecoder.h"
#include "core/cinematic/CinematicFormat.h"
#include "core/defblock/DefBlock.h"
#include "core/filesystem/FileSystem.h"
#include "tools/assetlib/Json.h"
#include "tools/halcyra-tool/ChildProgram.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace CinematicFormat;

namespace
{
const char kUsage[] = "usage: halcyra-tool cin info [--data ROOT] FILE.cin\n"
                      "       halcyra-tool cin render FILE.cin DIR --data ROOT [--fps N] [--size WxH]\n"
                      "                               [--language ID] [--video OUT.webm]\n"
                      "\n"
                      "info    prints the film's project size, length and every segment (kind,\n"
                      "        start time, duration, end, fades, draw priority and its file or\n"
                      "        text) as JSON, in the order the game reads them. With --data, music\n"
                      "        without DURATION lasts its piece as the game finds it under ROOT;\n"
                      "        without, such music counts as missing (5 s). A film the game\n"
                      "        refuses (unreadable, or a list whose start times decrease) is an\n"
                      "        error.\n"
                      "render  plays the film as the game draws it (letterbox included, music\n"
                      "        silent) on a WxH screen (default 640x480) and writes its frames\n"
                      "        to DIR/frame_00000.png and on: frame i shows the film i/N seconds\n"
                      "        after its start (N default 30), round(duration x N) frames in all,\n"
                      "        at least one. FILE.cin is a file on disk, or else a data path read\n"
                      "        from ROOT; texts are in language ID (default 1, English; 0\n"
                      "        Japanese). Runs halcyra-preview from the tool's folder; it needs a\n"
                      "        display (or xvfb-run). --video encodes the frames with ffmpeg from\n"
                      "        PATH (VP9 for .webm).\n";

// Every value other than FADE_FADE is reported as REPLACE.
const char* FadeName(int32_t fade)
{
    return fade == FADE_FADE ? "FADE" : "REPLACE";
}

// Lists the segments as the player would create them.
class CInfoReader final : public IListReader
{
  public:
    // haveData says whether a file system was started, which is what allows music pieces to be
    // measured.
    explicit CInfoReader(bool haveData) : m_haveData(haveData) {}

    // Called once for each segment by ReadLists. It hands the segment's start and duration back
    // through the two pointers and appends the segment's JSON object to m_segments.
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
            // Every kind other than image and text is read here as music.
            SMusicKeys music;
            ReadMusicKeys(block, &music);
            float length = -1.0f;
            // Without --data there is no file system to read the piece from. The length stays -1,
            // and the piece is listed as not playable.
            if (music.hasMusic && m_haveData) length = PieceLength(music.music);
            // A DURATION in the block wins. Otherwise a measured length replaces the default.
            // Example: a segment at 2 s without DURATION whose piece lasts 12.5 s ends at 14.5.
            if (!keys.durationGiven && length >= 0.0f) keys.duration = length;
            extra = ",\n      \"music\": " + (music.hasMusic ? JsonQuote(music.music) : std::string("null")) +
                    ",\n      \"playable\": " + (length >= 0.0f ? "true" : "false") +
                    ",\n      \"volume\": " + JsonFloat(music.volume);
        }
        *start = keys.time;
        *duration = keys.duration;
        // A comma goes before every object but the first, which keeps the array valid JSON.
        if (!m_segments.empty()) m_segments += ",";
        // index counts segments per kind in reading order. The second image is index 1 even when a
        // text came between the two images.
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
        // A missing file or an unreadable Ogg header gives -1.
        if (!bytes || !Audio::COggDecoder::ReadInfo(bytes.get(), size, &info)) return -1.0f;
        // Only mono or stereo pieces whose rate lies within the music player's own
        // kMinRate..kMaxRate bounds count as playable.
        if (info.channels < 1 || info.channels > 2 || info.rate < Audio::COGGPlayer::kMinRate ||
            info.rate > Audio::COGGPlayer::kMaxRate)
            return -1.0f;
        // Example: 441000 frames at 44100 Hz give 10 s.
        return float(double(info.frames) / double(info.rate));
    }

    bool m_haveData;
    std::string m_segments;
    // One counter per kind, indexed by the kind value. Each counter supplies the per-kind index of
    // a segment.
    int32_t m_counts[kKindCount] = {};
};

int Info(const std::string& path, const std::string& dataRoot)
{
    std::string text;
    // The film is read as a host file, not through the game's file system. --data is therefore
    // needed only to measure music.
    if (!ReadHostFile(path, text)) return ToolError("cin: cannot read '" + path + "'");
    const bool haveData = !dataRoot.empty();
    if (haveData && !StartToolFileSystem(dataRoot, "")) return 1;
    CDefBlock root;
    // On this failure the file system, if it was started, is stopped before returning, so no exit
    // path leaves it running.
    if (!root.LoadFromMemory(path, text.data(), text.size()))
    {
        if (haveData) StopToolFileSystem();
        return ToolError("cin: '" + path + "' is not a definition block");
    }
    SSegmentKeys keys;
    // The root block's own timing keys are read with the same function as the segments' keys, with
    // a default start of 0.
    ReadSegmentKeys(root, 0.0f, &keys);
    SProjectKeys project;
    ReadProjectKeys(root, &project);
    CInfoReader reader(haveData);
    float largestEnd = 0.0f;
    const bool valid = ReadLists(root, &reader, &largestEnd);
    // Stopped once every music piece has been measured, and before the refusal check, so both
    // outcomes release it.
    if (haveData) StopToolFileSystem();
    if (!valid)
        return ToolError("cin: '" + path + "' is refused: a list's start times decrease");
    // A film without DURATION lasts until its latest segment ends. Segments ending at 4 s and 9.5
    // s give 9.5.
    if (!keys.durationGiven) keys.duration = largestEnd;
    // An empty segment list prints as "[]". Otherwise the closing bracket goes on its own indented
    // line.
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

// The frames' file pattern for ffmpeg, which reads "%" in it as a format.
std::string FramePattern(const std::string& dir)
{
    std::string escaped;
    for (char c : dir)
        escaped += c == '%' ? std::string("%%") : std::string(1, c);
    return escaped + "/frame_%05d.png";
}

int Encode(const std::string& ffmpeg, const std::string& dir, const std::string& fps, const std::string& video)
{
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-framerate", fps,
                                     "-i", FramePattern(dir)};
    // Only a name ending in ".webm" gets the VP9 options. Other extensions are left to ffmpeg's
    // defaults for that container.
    const bool webm = video.size() >= 5 && video.compare(video.size() - 5, 5, ".webm") == 0;
    // "-b:v 0" together with "-crf 32" asks libvpx-vp9 for constant quality instead of a target
    // bit rate.
    if (webm) args.insert(args.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "32"});
    // yuv420p is requested for every output, and the output name comes last as ffmpeg expects.
    args.insert(args.end(), {"-pix_fmt", "yuv420p", video});
    const int status = RunChildProgram(args);
    if (status != 0) return ToolError("cin: ffmpeg could not encode " + video + " (status " + std::to_string(status) + ")");
    return 0;
}

int Render(int argc, char** argv)
{
    // argv: "cin" "render" FILE DIR [options]; everything but --video goes to
    // the preview program, which checks it.
    if (argc < 4 || argv[2][0] == '-' || argv[3][0] == '-')
        return ToolError(std::string("cin: render needs FILE.cin and DIR\n") + kUsage);
    // The preview program receives "cin FILE DIR" followed by every option except --video.
    std::vector<std::string> args = {"cin", argv[2], argv[3]};
    std::string video, fps = "30";
    bool haveData = false;
    for (int i = 4; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool known = option == "--data" || option == "--fps" || option == "--size" ||
                           option == "--language" || option == "--video";
        // Every option takes a value, so a known option given as the last argument is rejected
        // too.
        if (!known || i + 1 >= argc) return ToolError("cin: bad argument '" + option + "'\n" + kUsage);
        const std::string value = argv[++i];
        if (option == "--video")
        {
            video = value;
            continue;
        }
        // fps is kept here as well because the encoder must use the same frame rate as the render.
        // The option is still passed on to the preview.
        if (option == "--fps") fps = value;
        // --data is required, but only its presence is checked here. Its value goes to the preview
        // program unread.
        haveData = haveData || option == "--data";
        args.insert(args.end(), {option, value});
    }
    if (!haveData) return ToolError(std::string("cin: render needs --data ROOT\n") + kUsage);
    std::string ffmpeg;
    if (!video.empty())
    {
        // Asked before rendering, so a missing encoder costs no frames.
        ffmpeg = FindOnPath("ffmpeg");
        if (ffmpeg.empty())
            return ToolError("cin: --video needs ffmpeg on PATH (Debian package ffmpeg); the frames alone need "
                             "no --video");
    }
    const int status = RunPreview(args);
    // A failed render skips encoding and returns the preview's own status. Without --video the
    // frames are the result.
    if (status != 0 || video.empty()) return status;
    // argv[3] is the frame folder that the preview program wrote into.
    return Encode(ffmpeg, argv[3], fps, video);
}

int RunCin(int argc, char** argv)
{
    // render parses its own arguments. Everything else goes through the info loop below.
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return Render(argc, argv);
    std::string dataRoot, file;
    bool info = false;
    for (int i = 1; i < argc; ++i)
    {
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // --data is accepted before or after info.
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            dataRoot = argv[++i];
        else if (i == 1 && std::strcmp(argv[i], "info") == 0)
            info = true;
        else if (argv[i][0] == '-' || !file.empty() || !info)
            return ToolError(std::string("cin: bad argument '") + argv[i] + "'\n" + kUsage);
        else
            file = argv[i];
    }
    // Covers no arguments, only --data, and info without a FILE.
    if (!info || file.empty()) return ToolError(std::string("cin: missing command or FILE\n") + kUsage);
    return Info(file, dataRoot);
}
} // namespace

HALCYRA_TOOL_COMMAND("cin", "show the timeline of a film (.cin) or render its frames", RunCin);
