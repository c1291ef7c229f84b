// halcyra-preview cin FILE.cin DIR --data ROOT [--fps N] [--size WxH] [--language ID]
//
// Plays a film through the game's own player and 2D renderer and writes
// every frame as a PNG image. The frames are those a player sees at a steady
// frame rate: frame i shows the film i / fps seconds after its start, and
// the run has round(duration x fps) frames (at least one), so the last frame
// is the last moment before the film ends.
#include "tools/preview/Preview.h"

#include "audio/AudioManager.h"
#include "core/text/TextManager.h"
#include "core/platform/Service.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "sequences/Cinematic.h"
#include "ui/GUIManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
using namespace Engine;

constexpr long kMaxFrames = 100000;
constexpr long kMaxFps = 240;
constexpr uint32_t kMinSide = 16, kMaxSide = 4096;
constexpr std::uintmax_t kMaxFilmBytes = 16u << 20;

int Usage(FILE* out)
{
    std::fputs("usage: halcyra-preview cin FILE.cin DIR --data ROOT [--fps N] [--size WxH] [--language ID]\n"
               "Plays the film on a WxH screen (default 640x480) and writes its frames to\n"
               "DIR/frame_00000.png and on: frame i shows the film i/N seconds after its start\n"
               "(N default 30), round(duration x N) frames in all, at least one. FILE.cin is a\n"
               "file on disk, or else a data path (Cinematics/Intro.cin) read from the data\n"
               "root; its pictures, fonts and texts come from the data root, in the text\n"
               "language ID (default 1, English; 0 is Japanese). Music is not played, but a\n"
               "piece without DURATION still lasts its own length.\n",
               out);
    return out == stderr ? 1 : 0;
}

bool ParseSize(const char* text, uint32_t* width, uint32_t* height)
{
    char* end = nullptr;
    const unsigned long w = std::strtoul(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* second = end + 1;
    const unsigned long h = std::strtoul(second, &end, 10);
    if (end == second || *end != '\0') return false;
    if (w < kMinSide || w > kMaxSide || h < kMinSide || h > kMaxSide) return false;
    *width = uint32_t(w);
    *height = uint32_t(h);
    return true;
}

// The film from a file on disk when there is one, else from the data root.
bool LoadFilm(CCinematic& film, const std::string& file, bool* readable)
{
    std::error_code error;
    *readable = true;
    if (!std::filesystem::is_regular_file(file, error)) return film.Load(file);
    if (std::filesystem::file_size(file, error) > kMaxFilmBytes || error)
    {
        *readable = false;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
    {
        *readable = false;
        return false;
    }
    return film.LoadFromMemory(file, text.data(), text.size());
}

// Frames of an earlier, longer run would be taken for part of this one (an
// encoder reads the numbered files until the first gap), so they go first.
void RemoveOldFrames(const std::string& dir)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    {
        const std::string name = entry.path().filename().string();
        bool frame = name.size() == 15 && name.compare(0, 6, "frame_") == 0 && name.compare(11, 4, ".png") == 0;
        for (size_t i = 6; frame && i < 11; ++i)
            frame = name[i] >= '0' && name[i] <= '9';
        if (frame && entry.is_regular_file(error)) std::filesystem::remove(entry.path(), error);
    }
}

// One frame as the game composes it: the film records its 2D commands inside
// its letterbox, the flush draws them over the cleared (black) screen.
bool DrawFrame(CEngine& engine, CPreviewSession& session, CCinematic& film, const std::string& path)
{
    engine.BeginFrame();
    engine.PushViewport();
    film.Draw();
    engine.Get2DRenderer()->Flush();
    engine.PopViewport();
    const bool saved = session.SaveFrame(path);
    engine.EndFrame();
    return saved;
}

// The services a film reaches besides the engine: the texts of its language,
// the GUI manager that makes its labels and picks their fonts, and an audio
// manager on the null device so that music keeps its length without a sound.
class CFilmServices
{
  public:
    bool Start(int32_t language)
    {
        CTextManager* texts = TService<CTextManager>::Create([] { return std::make_unique<CTextManager>(); });
        if (!texts) return false;
        texts->SetLanguage(0, language);
        m_texts = true;
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Without it music lasts its DURATION or 5 s, which only a piece
        // without DURATION notices.
        m_audio = Audio::CAudioManager::Create(1.0f, 1.0f, 1.0f) != nullptr;
        m_gui = CGUIManager::Create(language) != nullptr;
        if (m_gui) CGUIManager::Get()->ShowCursor(false);
        return m_gui;
    }
    ~CFilmServices()
    {
        if (m_gui) CGUIManager::Destroy();
        if (m_audio) Audio::CAudioManager::Destroy();
        if (m_texts) TService<CTextManager>::Destroy();
    }

  private:
    bool m_texts = false, m_audio = false, m_gui = false;
};

int Render(const std::string& file, const std::string& dir, const std::string& data, long fps, uint32_t width,
           uint32_t height, int32_t language)
{
    CPreviewSession session;
    if (!session.Start(data, width, height)) return 1;
    CEngine& engine = *session.GetEngine();
    engine.SetClearColor(MakeColor(0, 0, 0, 1));
    CFilmServices services;
    if (!services.Start(language)) return PreviewError("the GUI manager does not start");
    auto film = std::make_unique<CCinematic>();
    film->SetLanguage(language);
    bool readable = true;
    if (!LoadFilm(*film, file, &readable))
        return PreviewError(readable ? file + " is refused: it cannot be read as a film, or a list's start times "
                                              "decrease"
                                     : "cannot read " + file);
    const double frames = std::round(double(film->GetDuration()) * double(fps));
    if (!(frames <= double(kMaxFrames)))
        return PreviewError(file + " is too long to render at this frame rate (over " + std::to_string(kMaxFrames) +
                            " frames)");
    const long count = frames < 1 ? 1 : long(frames);
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    RemoveOldFrames(dir);
    const float dt = 1.0f / float(fps);
    int status = 0;
    for (long i = 0; i < count && status == 0; ++i)
    {
        film->Update(i == 0 ? 0.0f : dt);
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%05ld.png", i);
        if (!DrawFrame(engine, session, *film, dir + name)) status = PreviewError("cannot write " + dir + name);
    }
    film.reset();
    if (status == 0) std::printf("%ld frames at %ld fps in %s\n", count, fps, dir.c_str());
    return status;
}

int Run(int argc, char** argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return Usage(stdout);
    if (argc < 3) return Usage(stderr);
    std::string file = argv[1], dir = argv[2], data;
    long fps = 30, language = CCinematic::kLanguageEnglish;
    uint32_t width = 640, height = 480;
    for (int i = 3; i < argc; ++i)
    {
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        char* end = nullptr;
        if (!std::strcmp(argv[i], "--fps") && (value = next()))
        {
            fps = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || fps < 1 || fps > kMaxFps)
                return PreviewError("--fps is a whole number of 1 .. " + std::to_string(kMaxFps));
        }
        else if (!std::strcmp(argv[i], "--size") && (value = next()))
        {
            if (!ParseSize(value, &width, &height))
                return PreviewError("--size is WxH, each side " + std::to_string(kMinSide) + " .. " +
                                    std::to_string(kMaxSide) + " pixels");
        }
        else if (!std::strcmp(argv[i], "--language") && (value = next()))
        {
            language = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || language < 0 || language > 8)
                return PreviewError("--language is a text language id, 0 .. 8");
        }
        else if (!std::strcmp(argv[i], "--data") && (value = next()))
            data = value;
        else
            return Usage(stderr);
    }
    return Render(file, dir, data, fps, width, height, int32_t(language));
}

CPreviewRegistrar s_cin("cin", "the frames of a film, as the game draws them", Run);
} // namespace
