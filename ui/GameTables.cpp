/*
 * Answers the level's props by reading from shell services: localised text from the text manager,
 * the key names bound to an action pair from the menu host, and the treasure mask of the current
 * save slot. Each answer falls back to the raw key, an empty string or 0 when its service is
 * missing.
 */
#include "ui/GameTables.h"

#include "core/platform/Service.h"
#include "core/save/SaveManager.h"
#include "core/text/TextManager.h"
#include "ui/Label.h"
#include "ui/MenuGameMode.h"
#include "ui/MenuHost.h"

std::u16string CGameTables::GetText(const std::string& key) const
{
    if (CTextManager* texts = TService<CTextManager>::Get()) return texts->GetText(key);
    // Without a text manager the key itself is shown, widened.
    return WidenGUIText(key);
}

std::u16string CGameTables::GetActionKeyNames(int32_t primaryAction) const
{
    IMenuHost* host = IMenuHost::Get();
    if (!host || primaryAction < 0) return {};
    std::string names;
    // The pair is the given action and the one after it. Example: action 4 looks up bindings 4 and
    // 5.
    for (int32_t action = primaryAction; action < primaryAction + 2; ++action)
    {
        // A kind of 1 is kept if the host leaves it unset.
        uint32_t code = 0, kind = 1;
        host->GetBinding(action, &code, &kind);
        // Nothing bound: a key code of 0, or the mouse's "none".
        if (code == 0) continue;
        if (!names.empty()) names += " / ";
        names += CMenuGameMode::BindingName(code, kind);
    }
    return WidenGUIText(names);
}

uint32_t CGameTables::GetSavedTreasureMask() const
{
    const SSaveSlot* slot = m_saves ? m_saves->GetCurrentSlot() : nullptr;
    // 0, meaning no treasures, when no save manager or current slot is set.
    return slot ? slot->treasureMask : 0;
}
