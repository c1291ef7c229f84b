#pragma once
// Helpers for the shell's tests: game modes that log what happens to them, a
// factory of them, and a data root / per-user folder pair on disk.

#include "app/GameMode.h"
#include "app/GameModeFactory.h"
#include "app/GameModeSlot.h"
#include "app/input/InputManager.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ModeLog = std::vector<std::string>;

// A mode that writes every call into a shared log ("init 1", "update 1",
// "input 1 5", ...) and does whatever its hook says on Update.
class CLoggingMode : public IGameMode, public IInputReceiver
{
  public:
    CLoggingMode(int32_t type, ModeLog* log) : m_type(type), m_log(log) { Log("create"); }
    ~CLoggingMode() override
    {
        Release();
        Log("delete");
    }

    bool Init() override
    {
        Log(GetGameMode() == nullptr ? "init" : "init-while-another-is-current");
        if (CInputManager* input = CInputManager::Get()) input->AddReceiver(this);
        m_active = true;
        return true;
    }
    void Update(float dt) override
    {
        lastDt = dt;
        ++updates;
        Log("update");
        if (onUpdate) onUpdate(*this);
    }
    void Render(float /*dt*/) override { Log("render"); }
    void Release() override
    {
        if (m_active)
            if (CInputManager* input = CInputManager::Get()) input->RemoveReceiver(this);
        IGameMode::Release();
    }
    int32_t GetType() const override { return m_type; }
    bool WantsQuit() const override { return quit; }
    bool WantsRestart() const override { return restart; }
    bool OnInput(const SInputEvent& event) override
    {
        Log("input " + std::to_string(event.type));
        return true;
    }

    bool quit = false;
    bool restart = false;
    float lastDt = -1.0f;
    int updates = 0;
    std::function<void(CLoggingMode&)> onUpdate;

  private:
    void Log(const std::string& what) { m_log->push_back(what + " " + std::to_string(m_type)); }

    int32_t m_type;
    ModeLog* m_log;
};

// Installs a factory of logging modes; refuse lists ids it will not create,
// and configure runs on each new mode.
inline void InstallLoggingFactory(ModeLog* log, std::vector<int32_t>* refuse = nullptr,
                                  std::function<void(CLoggingMode&)> configure = nullptr)
{
    SetGameModeFactory(
        [log, refuse, configure](int32_t id) -> std::unique_ptr<IGameMode>
        {
            if (id < GAMEMODE_LOGO || id > GAMEMODE_SPLASH) return nullptr;
            if (refuse)
                for (int32_t r : *refuse)
                    if (r == id) return nullptr;
            auto mode = std::make_unique<CLoggingMode>(id, log);
            if (configure) configure(*mode);
            return mode;
        });
}

// A data root holding DataPC/ with what the engine needs to start, and a
// per-user folder, in one temporary folder.
struct SGameFolders
{
    CTempDir temp;
    std::string dataRoot = temp / "data";
    std::string userDir = temp / "user";

    SGameFolders() { InstallEngineTestData(dataRoot); }
};

// A left click for a scripted run (--input): the pointer arrives a frame
// before the press (a button takes a press only once it knows it is
// hovered), pressed at the frame, released on the next.
inline std::string ScriptedClick(int frame, float x, float y)
{
    return std::to_string(frame - 1) + " mouse-move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame) + " mouse-down 0\n" + std::to_string(frame + 1) + " mouse-up 0\n";
}

// The application opens the sound device; tests play into OpenAL's null
// device unless the caller chose one (make check does).
inline void UseSilentAudio()
{
    setenv("ALSOFT_DRIVERS", "null", 0);
}

// Sets an environment variable for the lifetime of the object.
class CEnvGuard
{
  public:
    CEnvGuard(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvGuard()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

  private:
    std::string m_name, m_old;
    bool m_had = false;
};
