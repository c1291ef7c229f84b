#pragma once
// CInGameDisplay: the heads-up display of a level being played, built from
// GUI controls under the root: the hearts of the heroine's health, the wings
// that count the flaps she has left, the fatigue bar, the level-information
// panel with its treasure count, the level title's fade and the loading
// wheel. The game feeds it through IHudSource once per update; the display
// never reaches into the game itself.
//
//   control    shown when (health h, flaps left w = 5 - flaps used)
//   Health1-3  h = 1, 2, 3          Alas0   w <= 0
//   Health4    h = 4 or 5           Alas1-4 w = 1 .. 4
//   Health5/6  h = 5, pulsing       Alas5   w >= 5
//
// Built once (Build) and removed once (Remove, also on destruction); every
// control goes through the GUI manager. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

class CControl;
class CGUIManager;

// What the display shows of the player character.
class IHudSource
{
  public:
    virtual ~IHudSource() = default;
    // Without a player character the display is left as it is.
    virtual bool HasPlayer() const = 0;
    virtual int32_t GetHealth() const = 0;    // 0 .. 5
    virtual int32_t GetFlapsUsed() const = 0; // 0 .. 5 and more
    virtual bool ShowsFatigue() const = 0;    // while gliding
    virtual float GetFatigue() const = 0;     // 0 .. 100
};

class CInGameDisplay
{
  public:
    static constexpr int kHeartCount = 6;
    static constexpr int kWingCount = 6;
    static constexpr float kFatigueWidth = 120.0f;
    static constexpr float kLevelTitleTime = 3.0f;

    explicit CInGameDisplay(CGUIManager* gui) : m_gui(gui) {}
    ~CInGameDisplay() { Remove(); }
    CInGameDisplay(const CInGameDisplay&) = delete;
    CInGameDisplay& operator=(const CInGameDisplay&) = delete;

    void Build();
    void Remove();
    bool IsBuilt() const { return m_hud != nullptr; }

    void UpdateHud(float dt, const IHudSource& source);
    void SetHudHidden(bool hidden) { m_hudHidden = hidden; }
    bool IsHudHidden() const { return m_hudHidden; }
    // Shows the hearts and the fatigue bar again (the next update hides what
    // its rules hide): the start of the level-title state.
    void ShowHud();
    float GetPulse() const { return m_pulse; }

    // The level title over the black overlay, timer seconds into its 3 s;
    // true once it is over (both are hidden then). An empty key shows an
    // empty title.
    bool UpdateLevelTitle(float timer, std::string_view titleKey);
    // Turns the loading wheel: spoke i of "LoadingScreen" gets angle + 18 i.
    void SetLoadingAngle(float angle);
    // "Tesoros" of the level panel: "%d/20", never more than 20.
    void SetTreasures(int32_t count);

    // Whole seconds as "%02d:%02d:%02d" (with seconds) or "%02d:%02d" (hours
    // and minutes); negative times count as 0.
    static std::string FormatPlayTime(int32_t seconds, bool withSeconds);

  private:
    CControl* Find(std::string_view name) const;

    CGUIManager* m_gui;
    CControl* m_hud = nullptr;
    CControl* m_levelInfo = nullptr;
    bool m_hudHidden = false;
    float m_pulse = 0.0f;
    float m_pulseDirection = 1.0f;
    float m_pulseRate = 2.0f;
};
