#include "app/Program.h"

#include "app/AppMenuHost.h"
#include "app/FrameTimer.h"
#include "app/GameReport.h"
#include "app/GameModeSlot.h"
#include "app/MainApp.h"
#include "app/WindowInput.h"
#include "app/input/InputManager.h"
#include "app/platform/KeyTranslation.h"
#include "app/platform/PngWriter.h"
#include "app/platform/ScriptedInput.h"
#include "app/platform/Steam.h"
#include "app/platform/VideoMode.h"
#include "app/platform/Window.h"
#include "app/settings/SystemSettings.h"
#include "core/filesystem/FileSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/platform/Paths.h"
#include "core/platform/Service.h"
#include "core/text/TextManager.h"
#include "engine/device/FrameCapture.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace
{
// One line on stderr: the only thing the game ever prints about a failure.
void ReportFailure(SRunReport* report, const std::string& step, const std::string& detail)
{
    report->exitReason = "error";
    report->failedStep = step;
    std::fprintf(stderr, "halcyra: %s: %s\n", step.c_str(), detail.c_str());
}

// What the engine said about its failed step. A required file it could not
// load is the usual cause (incomplete data), so the file is named, with
// whether it is missing or unreadable and where it was looked for.
std::string DescribeEngineFailure(const std::string& step, const std::string& file)
{
    if (step.empty()) return "";
    CFileSystem* fileSystem = CFileSystem::Get();
    if (file.empty() || !fileSystem) return ": its " + step + " failed";
    const std::string root = "the data root '" + fileSystem->GetDataRoot() + "'";
    if (fileSystem->FileExists(file))
        return ": its " + step + " cannot load '" + file + "' (found through " + root + "; is it damaged?)";
    return ": its " + step + " needs '" + file +
           "', which is missing (looked in DataPC/, content2/ and DataEXT/ of " + root +
           ", the per-user folder and the packs)";
}

// The application step that failed; a missing or damaged file also gets the
// missing-data message's advice on pointing the game at other data.
void ReportStartupFailure(SRunReport* report, const CMainApp& app)
{
    ReportFailure(report, "start-up",
                  std::string("cannot create the ") + app.GetFailedStep() +
                      DescribeEngineFailure(app.GetEngineFailedStep(), app.GetEngineFailedFile()));
    if (!app.GetEngineFailedFile().empty()) std::fputs(GetDataRootHint(), stderr);
}

bool StartCore(const SAppOptions& options, SRunReport* report)
{
    // PLATFORM HOOK, SOCKETS: nothing to start on this platform.
    // LOGGER: the logger starts here once it exists (silent unless HALCYRA_LOG).
    if (!CMemoryManager::Create())
    {
        ReportFailure(report, "memory manager", "cannot set up the memory pools");
        return false;
    }
    SDataRootSearch search = FindDataRoot(options.dataRoot);
    if (search.root.empty())
    {
        report->exitReason = "error";
        report->failedStep = "data";
        std::fputs(DescribeMissingDataRoot(search, "halcyra").c_str(), stderr);
        return false;
    }
    CFileSystem::SConfig config;
    config.dataRoot = search.root;
    config.userDir = GetUserDirectory(options.userDir);
    if (!CFileSystem::Create(config))
    {
        ReportFailure(report, "file system", "cannot start the file system on '" + search.root + "'");
        return false;
    }
    // PROFILER: created here once it exists.
    ISteam::Create();
    return true;
}

void StopCore()
{
    // PROFILER: destroyed here.
    CFileSystem::Destroy();
    CMemoryManager::Destroy();
    // LOGGER, SOCKETS: nothing to stop yet.
    ISteam::Destroy();
}

// The run's display options (--windowed, --size) over the stored settings.
bool OverridesDisplay(const SAppOptions& options)
{
    return options.windowed || (options.width > 0 && options.height > 0);
}

void ApplyDisplayOptions(const SAppOptions& options, SSystemSettings& settings)
{
    if (options.windowed) settings.fullscreen = false;
    if (options.width > 0 && options.height > 0)
    {
        settings.width = options.width;
        settings.height = options.height;
    }
}

// Opens the window the display settings describe and writes back what it
// obtained: the size and fullscreen flag into the settings, the video mode and
// display flags for the settings writer. The display options of a run change
// its window only: the settings writer is given the video mode and fullscreen
// flag the stored settings choose, as a run without the options would have
// obtained, so that saving the player's changes does not store them.
bool OpenWindow(CWindow& window, SSystemSettings& settings, const SSystemSettings& stored,
                const SAppOptions& options, const SWindowCallbacks& callbacks, std::string* error)
{
    SWindowRequest request;
    request.width = settings.width;
    request.height = settings.height;
    request.fsaa = settings.fsaa;
    request.fullscreen = settings.fullscreen;
    request.vsync = settings.vsync;
    request.exactSize = options.width > 0;
    SWindowResult result;
    if (!window.Open(request, callbacks, &result, error)) return false;

    settings.width = result.width;
    settings.height = result.height;
    settings.fullscreen = result.fullscreen;
    SWindowGlobals& globals = GetWindowGlobals();
    globals.modeIndex = result.modeIndex;
    globals.modeWidth = result.modeWidth;
    globals.modeHeight = result.modeHeight;
    globals.fullscreen = result.fullscreen;
    globals.vsync = settings.vsync;
    globals.fsaa = settings.fsaa;
    if (OverridesDisplay(options))
    {
        SVideoModeChoice choice =
            ChooseVideoMode(window.GetVideoModes(), stored.width, stored.height, stored.fullscreen,
                            result.desktopWidth, result.desktopHeight);
        globals.modeIndex = choice.index;
        globals.modeWidth = choice.width;
        globals.modeHeight = choice.height;
        globals.fullscreen = choice.fullscreen;
    }
    return true;
}

// One run of the restart loop with everything the automation options need.
class CShellRun
{
  public:
    CShellRun(const SAppOptions& options, SRunReport* report) : m_options(options), m_report(report) {}

    bool PrepareAutomation();
    void RunPasses();
    void FinishAutomation();
    bool HadAutomationFailure() const { return m_automationFailed; }
    bool Failed() const { return m_failed; }

  private:
    int RunPass();
    int RunFrames();
    bool AltF4Held() const;
    void CaptureFrame();
    void AutomationFailure(const std::string& message);

    const SAppOptions& m_options;
    SRunReport* m_report;
    CFrameTimer m_timer; // constructed when the run starts: the first dt covers loading
    CWindow m_window;
    const SWindowCallbacks m_input = GetWindowInputCallbacks();
    CAppMenuHost m_menuHost;
    CInputScript m_script;
    CInputRecorder m_recorder;
    bool m_recording = false;
    bool m_scripted = false;
    bool m_automationFailed = false;
    bool m_failed = false; // a pass could not be built: the loop ends
    int64_t m_restarts = 0;
    std::vector<uint8_t> m_pixels;
    int m_pixelWidth = 0, m_pixelHeight = 0;
    bool m_havePixels = false;
};

void CShellRun::AutomationFailure(const std::string& message)
{
    std::fprintf(stderr, "halcyra: %s\n", message.c_str());
    m_automationFailed = true;
}

bool CShellRun::PrepareAutomation()
{
    std::string error;
    if (!m_options.inputPath.empty())
    {
        if (!m_script.Load(m_options.inputPath, &error))
        {
            ReportFailure(m_report, "--input", error);
            return false;
        }
        m_scripted = true;
    }
    if (!m_options.recordPath.empty())
    {
        if (!m_recorder.Open(m_options.recordPath))
        {
            ReportFailure(m_report, "--record", "cannot write '" + m_options.recordPath + "'");
            return false;
        }
        m_recording = true;
        SetInputRecorder(&m_recorder);
    }
    if (!m_options.screenshotDir.empty())
    {
        std::error_code ec;
        std::filesystem::create_directories(m_options.screenshotDir, ec);
        if (!std::filesystem::is_directory(m_options.screenshotDir, ec))
        {
            ReportFailure(m_report, "--screenshot-every", "cannot create '" + m_options.screenshotDir + "'");
            return false;
        }
    }
    return true;
}

void CShellRun::FinishAutomation()
{
    if (m_recording)
    {
        SetInputRecorder(nullptr);
        if (!m_recorder.Close()) AutomationFailure("cannot write '" + m_options.recordPath + "'");
    }
    if (!m_options.screenshotPath.empty() && m_report->frames > 0)
    {
        if (!m_havePixels)
            AutomationFailure("no frame could be read back for '" + m_options.screenshotPath + "'");
        else if (!WritePng(m_options.screenshotPath, static_cast<uint32_t>(m_pixelWidth),
                           static_cast<uint32_t>(m_pixelHeight), m_pixels))
            AutomationFailure("cannot write '" + m_options.screenshotPath + "'");
    }
}

bool CShellRun::AltF4Held() const
{
    CInputManager* input = CInputManager::Get();
    return input && input->IsKeyDown(GAMEKEY_LALT) && input->IsKeyDown(GAMEKEY_F4);
}

void CShellRun::CaptureFrame()
{
    const uint64_t frame = m_report->frames - 1;
    const bool every = m_options.screenshotEvery > 0 && (frame + 1) % m_options.screenshotEvery == 0;
    if (m_options.screenshotPath.empty() && !every) return;
    int width = 0, height = 0;
    m_window.GetFramebufferSize(&width, &height);
    // The last frame is unknown until the window has been presented (closing
    // and Alt+F4 are seen only then), so every frame is kept until the next.
    m_havePixels = Engine::ReadFrame(width, height, m_pixels);
    m_pixelWidth = width;
    m_pixelHeight = height;
    if (every && m_havePixels)
    {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
        if (!WritePng(m_options.screenshotDir + name, static_cast<uint32_t>(width),
                      static_cast<uint32_t>(height), m_pixels))
            AutomationFailure("cannot write '" + m_options.screenshotDir + name + "'");
    }
}

int CShellRun::RunFrames()
{
    CMainApp& app = GetMainApp();
    int status = APP_RUNNING;
    while (status == APP_RUNNING)
    {
        const uint64_t frame = m_report->frames;
        m_recorder.SetFrame(frame);
        if (m_scripted) m_script.DeliverFrame(frame, m_input);

        float dt = m_timer.Query();
        if (m_options.fixedDt > 0.0) dt = static_cast<float>(m_options.fixedDt);
        status = app.Tick(dt);
        m_report->frames = frame + 1;
        m_report->exitReason = status == APP_QUIT ? "quit" : "";
        CaptureFrame();

        // Input arriving while the frame is presented belongs to the next one.
        m_recorder.SetFrame(frame + 1);
        m_window.SwapBuffers();

        if (!m_window.IsOpen())
        {
            status = APP_QUIT;
            m_report->exitReason = "window-closed";
        }
        else if (AltF4Held())
        {
            status = APP_QUIT;
            m_report->exitReason = "alt-f4";
        }
        else if (m_options.frames > 0 && m_report->frames >= static_cast<uint64_t>(m_options.frames))
        {
            status = APP_QUIT;
            m_report->exitReason = "frames";
        }
        else if (status == APP_RESTART && m_options.maxRestarts >= 0 && m_restarts >= m_options.maxRestarts)
        {
            status = APP_QUIT;
            m_report->exitReason = "restart-limit";
        }
    }
    if (status == APP_RESTART) ++m_restarts;
    return status;
}

int CShellRun::RunPass()
{
    SSystemSettings stored;
    LoadSettings(stored);
    SSystemSettings settings = stored;
    ApplyDisplayOptions(m_options, settings);
    if (!m_options.startLevel.empty())
    {
        // Straight into that level, as a developer's START_LEVEL would.
        settings.startLevel = m_options.startLevel;
        settings.defaultGameMode = GAMEMODE_GAME;
    }

    if (settings.language == kLanguageSystem)
        settings.language = ISteam::Get() ? ISteam::Get()->GetSystemLanguage() : 1;
    // Each pass reads the texts afresh: the language may have changed.
    TService<CTextManager>::Destroy();
    CTextManager* texts = TService<CTextManager>::Create([] { return std::make_unique<CTextManager>(); });
    // A language whose texts are missing still runs: keys show as themselves.
    texts->SetLanguage(settings.region, static_cast<int>(settings.language));

    int status = APP_QUIT;
    std::string error;
    CMainApp& app = GetMainApp();
    if (!OpenWindow(m_window, settings, stored, m_options, m_input, &error))
    {
        ReportFailure(m_report, "window", error);
        m_failed = true;
    }
    else
    {
        ++m_report->passes;
        m_menuHost.SetVideoModes(m_window.GetVideoModes());
        IMenuHost::Install(&m_menuHost);
        if (!app.Init(settings))
        {
            ReportStartupFailure(m_report, app);
            m_failed = true;
        }
        else
        {
            // The input manager starts with the real cursor position.
            double x = 0.0, y = 0.0;
            m_window.GetCursorPosition(&x, &y);
            m_recorder.SetFrame(m_report->frames);
            HandleWindowMousePosition(x, y, m_window.HasFocus());
            status = RunFrames();
        }
    }
    IGameMode* mode = GetGameMode();
    m_report->gameMode = mode ? mode->GetType() : GAMEMODE_NONE;
    CollectGameReport(m_report);
    app.Shutdown();
    IMenuHost::Install(nullptr);
    m_window.Close();
    return status;
}

void CShellRun::RunPasses()
{
    int status = APP_RUNNING;
    while ((status == APP_RUNNING || status == APP_RESTART) && !m_failed)
        status = RunPass();
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += {'\\', c};
        else if (u < 0x20 || u >= 0x7F)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        }
        else
            out += c;
    }
    return out + "\"";
}

std::string JsonNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The screen and the level at the end of the run, when there is one.
std::string FormatGameReport(const SRunReport& report)
{
    std::string text;
    if (!report.visibleControls.empty())
    {
        text += ", \"visibleControls\": [";
        for (size_t i = 0; i < report.visibleControls.size(); ++i)
            text += (i ? ", " : "") + JsonString(report.visibleControls[i]);
        text += "]";
    }
    const SGameReport& game = report.game;
    if (!game.present) return text;
    text += ", \"mainState\": " + std::to_string(game.state) + ", \"mainStateName\": " + JsonString(game.stateName) +
            ", \"level\": " + std::to_string(game.level) + ", \"levelTitle\": " + JsonString(game.levelTitle) +
            ", \"totalPlayTime\": " + std::to_string(game.totalPlayTime) +
            ", \"levelPlayTime\": " + std::to_string(game.levelPlayTime) +
            ", \"lastFrameSteps\": " + std::to_string(game.lastFrameSteps) +
            ", \"levelSteps\": " + std::to_string(game.levelSteps);
    if (game.hasWorld) text += ", \"worldChecksum\": " + JsonString(game.worldChecksum);
    if (game.hasPlayer)
        text += ", \"player\": {\"health\": " + std::to_string(game.health) +
                ", \"treasures\": " + std::to_string(game.treasures) + ", \"position\": [" +
                JsonNumber(game.position[0]) + ", " + JsonNumber(game.position[1]) + ", " +
                JsonNumber(game.position[2]) + "]}";
    return text;
}
} // namespace

CTextManager* GetTextManager()
{
    return TService<CTextManager>::Get();
}

int RunProgram(const SAppOptions& options, SRunReport* report)
{
    *report = SRunReport{};
    CShellRun run(options, report);
    if (!run.PrepareAutomation())
    {
        run.FinishAutomation();
        return 1;
    }
    bool failed = true;
    if (StartCore(options, report))
    {
        run.RunPasses();
        failed = run.Failed();
        TService<CTextManager>::Destroy();
    }
    StopCore();
    run.FinishAutomation();
    return failed || run.HadAutomationFailure() ? 1 : 0;
}

std::string FormatRunReport(const SRunReport& report)
{
    std::string text = "{\"frames\": " + std::to_string(report.frames) +
                       ", \"exitReason\": " + JsonString(report.exitReason) +
                       ", \"gameMode\": " + std::to_string(report.gameMode) +
                       ", \"passes\": " + std::to_string(report.passes);
    if (!report.failedStep.empty()) text += ", \"failedStep\": " + JsonString(report.failedStep);
    return text + FormatGameReport(report) + "}\n";
}

bool WriteRunReport(const std::string& path, const SRunReport& report)
{
    std::string text = FormatRunReport(report);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}
