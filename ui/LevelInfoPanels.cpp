/*
 * Fills the in-game display's "LevelInfo" panel on behalf of the level's entities. The panel is
 * looked up again on every call under the GUI's main control. Showing it fills its title and
 * treasure labels and then fades it in, while hiding it only clears its visibility.
 */
#include "ui/LevelInfoPanels.h"

#include "ui/GUIManager.h"
#include "ui/Label.h"
#include "ui/LevelTable.h"

#include <cstdio>

CControl* CLevelInfoPanels::Panel() const
{
    return m_gui && m_gui->GetMainControl() ? m_gui->GetMainControl()->FindChild("LevelInfo") : nullptr;
}

void CLevelInfoPanels::ShowLevelInfo(int32_t level, int32_t found, int32_t total)
{
    CControl* panel = Panel();
    // A panel that is already visible and not fading out is left as it is, so a repeated request
    // neither restarts the fade nor rewrites the labels.
    if (!panel || IsLevelInfoShowing()) return;
    if (auto* title = dynamic_cast<CLabel*>(panel->FindChild("LevelTitle")))
    {
        const std::string key = CLevelTable::GetTitleKey(level);
        // Level 98 has an empty key, so its title is set as plain empty text and nothing is looked
        // up.
        if (key.empty()) title->SetText("", false);
        else title->SetText(key, true);
    }
    if (auto* count = dynamic_cast<CLabel*>(panel->FindChild("Tesoros")))
    {
        char text[32];
        std::snprintf(text, sizeof text, "%d/%d", found, total);
        count->SetText(text, false);
    }
    panel->FadeIn(kFadeIn, false);
}

void CLevelInfoPanels::HideLevelInfo()
{
    if (CControl* panel = Panel()) panel->SetVisible(false);
}

bool CLevelInfoPanels::IsLevelInfoShowing() const
{
    CControl* panel = Panel();
    return panel && panel->IsVisible() && !panel->IsFadingOut();
}
