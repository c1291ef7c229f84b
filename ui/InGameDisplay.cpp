/*
 * Builds and drives the in-game HUD (hearts, wing counter, fatigue bar) and the level-info panel
 * as two subtrees under the GUI root. It also animates the manager's standard level title, black
 * overlay and loading wheel. Build creates the subtrees once. Per-frame calls find controls by
 * name inside those subtrees and only toggle visibility, alpha and size. Remove deletes both
 * subtrees and clears their pointers, so Build can run again.
 */
#include "ui/InGameDisplay.h"

#include "ui/GUIManager.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"

#include <algorithm>
#include <cstdio>

namespace
{
struct SHudBitmap
{
    const char* name;
    const char* texture;
    int32_t priority;
};

// All six sit at one spot and HeartShown picks which are visible. The last two cross-fade while
// health is 5.
const SHudBitmap kHearts[CInGameDisplay::kHeartCount] = {
    {"Health1", "Textures/GUI/HUD_Salud1.tex", 10}, {"Health2", "Textures/GUI/HUD_Salud2.tex", 10},
    {"Health3", "Textures/GUI/HUD_Salud3.tex", 10}, {"Health4", "Textures/GUI/HUD_Salud4.tex", 10},
    {"Health5", "Textures/GUI/HUD_amor.tex", 4},    {"Health6", "Textures/GUI/HUD_amor2.tex", 3},
};
const SHudBitmap kWings[CInGameDisplay::kWingCount] = {
    {"Alas0", "Textures/GUI/HUD_Ala1.tex", 5}, {"Alas1", "Textures/GUI/HUD_Ala2.tex", 5},
    {"Alas2", "Textures/GUI/HUD_Ala3.tex", 5}, {"Alas3", "Textures/GUI/HUD_Ala4.tex", 5},
    {"Alas4", "Textures/GUI/HUD_Ala5.tex", 5}, {"Alas5", "Textures/GUI/HUD_Fondo.tex", 5},
};
// The colour of the panel's texts.
constexpr float kPanelText[4] = {0.98f, 0.98f, 0.76f, 1.0f};

// Example: health 4 shows heart 3 alone; health 5 shows heart 3 plus both pulsing hearts; health 0
// shows none.
bool HeartShown(int heart, int32_t health)
{
    switch (heart)
    {
    case 0: return health == 1;
    case 1: return health == 2;
    case 2: return health == 3;
    case 3: return health == 4 || health == 5;
    default: return health == 5; // the two pulsing hearts
    }
}

// Example: 2 flaps used leaves 3, so only "Alas3" shows. Anything 0 or less shows wing 0; 5 or
// more shows the last one.
bool WingShown(int wing, int32_t left)
{
    if (wing == 0) return left <= 0;
    if (wing == CInGameDisplay::kWingCount - 1) return left >= 5;
    return left == wing;
}
} // namespace

CControl* CInGameDisplay::Find(std::string_view name) const
{
    if (!m_gui) return nullptr;
    // Names such as "Tesoros" and "LevelTitle" exist more than once: look
    // inside the display's own containers first.
    if (m_hud)
        if (CControl* c = m_gui->FindControl(name, m_hud)) return c;
    if (m_levelInfo)
        if (CControl* c = m_gui->FindControl(name, m_levelInfo)) return c;
    // No global fallback: a name outside both subtrees is never found, and so is any name before
    // Build or after Remove.
    return nullptr;
}

void CInGameDisplay::Build()
{
    // A second call does nothing while the HUD exists. Nothing is built without a root.
    if (!m_gui || m_hud || !m_gui->GetMainControl()) return;
    CControl* root = m_gui->GetMainControl();
    const float w = static_cast<float>(m_gui->GetScreenWidth());
    const float h = static_cast<float>(m_gui->GetScreenHeight());

    m_hud = m_gui->CreateControl(CONTROL_PLAIN);
    m_hud->SetName("HUD");
    m_hud->SetPosition(0.0f, 0.0f);
    m_hud->SetSize(w, h);
    root->AddChild(m_hud);
    m_hud->SetCentered(true, 0.0f, 0.0f);
    m_hud->SetFillParent(true);
    auto addBitmap = [&](const SHudBitmap& entry)
    {
        auto* bitmap = static_cast<CMyBitmap*>(m_gui->CreateControl(CONTROL_BITMAP));
        bitmap->SetName(entry.name);
        // Every HUD bitmap sits on the same spot; draw priority and visibility decide which one
        // shows.
        bitmap->SetPosition(30.0f, 46.0f);
        bitmap->SetSize(80.0f, 80.0f);
        bitmap->SetAlpha(1.0f, true);
        bitmap->SetTexture(entry.texture);
        bitmap->SetDrawPriority(entry.priority);
        m_hud->AddChild(bitmap);
    };
    for (const SHudBitmap& heart : kHearts) addBitmap(heart);
    for (const SHudBitmap& wing : kWings) addBitmap(wing);
    auto* fatigue = static_cast<CMyBitmap*>(m_gui->CreateControl(CONTROL_BITMAP));
    fatigue->SetName("BitmapFatiga");
    fatigue->SetPosition(20.0f, 110.0f);
    fatigue->SetSize(kFatigueWidth, 16.0f);
    fatigue->SetTexture("Textures/GUI/Health.tex");
    fatigue->SetDrawPriority(5);
    fatigue->SetVisible(false);
    m_hud->AddChild(fatigue);

    m_levelInfo = m_gui->CreateControl(CONTROL_PLAIN);
    m_levelInfo->SetName("LevelInfo");
    m_levelInfo->SetPosition(0.0f, 0.0f);
    m_levelInfo->SetSize(w, h);
    m_levelInfo->SetFillParent(true);
    m_levelInfo->SetDrawPriority(250);
    m_levelInfo->SetVisible(false);
    root->AddChild(m_levelInfo);
    // Language 0 uses other placement and scale for the title.
    const bool japanese = m_gui->GetLanguage() == 0;
    auto addLabel = [&](const char* name, float x, float y, const char* text, bool localised)
    {
        auto* label = static_cast<CLabel*>(m_gui->CreateControl(CONTROL_LABEL));
        label->SetName(name);
        m_levelInfo->AddChild(label);
        label->SetCentered(true, x, y);
        label->SetColor(kPanelText[0], kPanelText[1], kPanelText[2], kPanelText[3]);
        label->SetFont(GUI_FONT_2);
        label->SetDrawPriority(10);
        label->SetText(text, localised);
        return label;
    };
    CLabel* title = addLabel("LevelTitle", 0.0f, japanese ? 0.0f : -20.0f, "", false);
    title->SetMaxLineLength(30);
    title->SetText("TEXT_INGAMEMENU", true);
    title->SetTextCentered(true);
    title->SetScale(japanese ? 0.9f : 1.0f);
    addLabel("Tesoros", 10.0f, 10.0f, "?/20", false);
    addLabel("TesorosText", 0.0f, 10.0f, "TEXT_RELICS", true)->SetTextRightAligned(true);
    auto* panel = static_cast<CMyBitmap*>(m_gui->CreateControl(CONTROL_BITMAP));
    panel->SetName("LevelInfoFondo");
    panel->SetSize(250.0f, 100.0f);
    m_levelInfo->AddChild(panel);
    panel->SetCentered(true, 0.0f, 0.0f);
    panel->SetTexture("Textures/Negro.tex");
    panel->SetAlpha(0.8f, true);
    panel->SetDrawPriority(5);
    m_levelInfo->AddChild(panel); // re-sorts the panel under the texts
}

void CInGameDisplay::Remove()
{
    if (!m_gui) return;
    for (CControl** container : {&m_hud, &m_levelInfo})
    {
        if (!*container) continue;
        // The container is unlinked before deletion, then nulled, so Find and UpdateHud stop
        // reaching it.
        if (CControl* parent = (*container)->GetParent()) parent->RemoveChild(*container);
        m_gui->DeleteControlTree(*container);
        *container = nullptr;
    }
}

void CInGameDisplay::ShowHud()
{
    // Turns all hearts on. The next UpdateHud narrows them to the ones health calls for.
    for (const SHudBitmap& heart : kHearts)
        if (CControl* c = Find(heart.name)) c->SetVisible(true);
    if (CControl* c = Find("BitmapFatiga")) c->SetVisible(true);
}

void CInGameDisplay::UpdateHud(float dt, const IHudSource& source)
{
    if (!m_hud || !source.HasPlayer()) return;
    const int32_t health = source.GetHealth();
    // Flaps left out of 5. It can go negative, and WingShown treats that like 0.
    const int32_t left = 5 - source.GetFlapsUsed();
    for (int i = 0; i < kHeartCount; ++i)
        if (CControl* c = Find(kHearts[i].name)) c->SetVisible(!m_hudHidden && HeartShown(i, health));
    for (int i = 0; i < kWingCount; ++i)
        if (CControl* c = Find(kWings[i].name)) c->SetVisible(!m_hudHidden && WingShown(i, left));

    if (health == 5 && !m_hudHidden)
    {
        // Example: direction 1, rate 2, dt 0.1 moves the pulse by 0.2. On crossing 0 or 1 it is
        // clamped and turns back.
        m_pulse += m_pulseDirection * m_pulseRate * std::max(dt, 0.0f);
        if (m_pulse >= 1.0f || m_pulse <= 0.0f)
        {
            m_pulse = std::clamp(m_pulse, 0.0f, 1.0f);
            m_pulseDirection = -m_pulseDirection;
            m_pulseRate = 2.0f;
        }
        // The two hearts take complementary alphas, so one fades in while the other fades out.
        if (CControl* c = Find("Health5")) c->SetAlpha(m_pulse, false);
        if (CControl* c = Find("Health6")) c->SetAlpha(1.0f - m_pulse, false);
    }

    CControl* fatigue = Find("BitmapFatiga");
    if (!fatigue) return;
    fatigue->SetVisible(!m_hudHidden && source.ShowsFatigue());
    // Example: fatigue 50 targets half of kFatigueWidth; values outside 0 to 100 are clamped
    // first.
    float target = std::clamp(source.GetFatigue(), 0.0f, 100.0f) / 100.0f * kFatigueWidth;
    // The bar eases towards its target; the step is capped at the whole
    // distance so that a long frame cannot make it overshoot and swing.
    float step = std::min(std::max(dt, 0.0f) * 10.0f, 1.0f);
    float width = fatigue->GetSize().x;
    // Example: dt 0.016 gives step 0.16, closing 16% of the gap each frame. A dt of 0.1 or more
    // snaps straight to the target.
    fatigue->SetSize(width + (target - width) * step, 16.0f);
}

bool CInGameDisplay::UpdateLevelTitle(float timer, std::string_view titleKey)
{
    // Returns true, meaning the title is done, when there is no GUI.
    if (!m_gui) return true;
    CControl* black = m_gui->FindControl("FondoNegro", m_gui->GetMainControl());
    CControl* main = m_gui->GetMainControl();
    auto* title = main ? dynamic_cast<CLabel*>(main->FindChild("LevelTitle")) : nullptr;
    if (timer >= kLevelTitleTime)
    {
        if (black) black->SetVisible(false);
        if (title) title->SetVisible(false);
        return true;
    }
    // d grows from 0 to 1 over the first 2 s. Example: timer 1 gives d 0.5, so the overlay alpha
    // is 0.5 and the title alpha 0.6.
    float d = std::min(std::max(timer, 0.0f) / 2.0f, 1.0f);
    if (black)
    {
        black->SetVisible(true);
        black->SetAlpha(1.0f - d, true);
    }
    if (title)
    {
        // The text is set only on the first frame the title appears, not on every call.
        if (!title->IsVisible())
        {
            if (titleKey.empty()) title->SetText("", false);
            else title->SetText(titleKey, true);
        }
        title->SetVisible(true);
        title->SetScale(1.5f);
        // After 2 s the title holds at 1, then fades over the last second before kLevelTitleTime.
        float alpha = timer < 2.0f ? std::min(d + 0.1f, 1.0f) : std::clamp((kLevelTitleTime - timer) / 1.0f, 0.0f, 1.0f);
        title->SetAlpha(alpha, true);
    }
    return false;
}

void CInGameDisplay::SetLoadingAngle(float angle)
{
    if (!m_gui) return;
    CControl* loading = m_gui->FindControl("LoadingScreen", m_gui->GetMainControl());
    if (!loading) return;
    for (int i = 0; i < CGUIManager::kLoadIconCount; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "LoadIcon%d", i);
        if (auto* icon = dynamic_cast<CMyBitmap*>(loading->FindChild(name)))
            icon->SetRotation(angle + 18.0f * static_cast<float>(i));
    }
}

void CInGameDisplay::SetTreasures(int32_t count)
{
    auto* label = dynamic_cast<CLabel*>(Find("Tesoros"));
    if (!label) return;
    char text[16];
    // Clamped to 0–20. Example: 7 shows "7/20".
    std::snprintf(text, sizeof text, "%d/20", std::clamp(count, 0, 20));
    label->SetText(text, false);
}

std::string CInGameDisplay::FormatPlayTime(int32_t seconds, bool withSeconds)
{
    seconds = std::max(seconds, 0);
    int32_t minutes = seconds / 60, hours = minutes / 60;
    // Example: 3725 s gives minutes 62 and hours 1, so minutes becomes 2. The result is "01:02:05"
    // with seconds, "01:02" without.
    if (hours != 0) minutes %= 60;
    char text[32];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, std::max(seconds - 60 * (seconds / 60), 0));
    else
        std::snprintf(text, sizeof text, "%02d:%02d", hours, minutes);
    return text;
}
