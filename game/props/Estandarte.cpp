/*
 * Drives the help banner prop. Its ESTANDARTE_INFO key picks either a level number or a row of the
 * help table, and a touch by the player character shows either the level info panel or a help
 * message through the world's hooks. A help banner with DISABLE_ON_TOUCH disarms after showing,
 * and Update re-arms it after kRearmTime. A level banner stays disarmed until Reset or a
 * CORVANE_RESTART event. The static helpers parse the level, look up the help row, put key names
 * into the text and count a level's saved treasures.
 */
#include "game/props/Estandarte.h"

#include "core/defblock/DefBlock.h"
#include "core/save/SaveManager.h"
#include "game/entities/EntityFactory.h"
#include "game/world/GameHooks.h"
#include "game/world/World.h"

#include <charconv>
#include <cmath>

namespace
{
// Primary indices of the action pairs of the key-binding table.
constexpr int32_t kJump = 0, kPower = 6, kGlide = 8;

struct SHelpRow
{
    const char* info;
    CEstandarte::SHelp help;
};

// Each row maps an ESTANDARTE_INFO value to a text key, the seconds the message stays up and the
// action whose key names fill the text. Row 1 doubles as FindHelp's fallback.
const SHelpRow kHelpRows[] = {
    {"AYUDA_ARENAS", {"TEXT_HELP_ARENAS", 5, CEstandarte::kNoAction}},
    {"AYUDA_SALTO", {"TEXT_HELP_JUMP", 5, kJump}},
    {"AYUDA_HARPY", {"TEXT_HELP_HARPY", 7, CEstandarte::kNoAction}},
    {"AYUDA_PLANEO", {"TEXT_HELP_FLY", 9, kGlide}},
    {"AYUDA_EMPUJAR", {"TEXT_HELP_PUSH", 5, CEstandarte::kNoAction}},
    {"AYUDA_CORRER", {"TEXT_HELP_RUN", 5, kGlide}},
    {"AYUDA_MOVER", {"TEXT_HELP_MOVE_POWER", 5, kPower}},
    {"AYUDA_DISPARAR", {"TEXT_HELP_SHOOT_POWER", 5, kPower}},
    {"AYUDA_VIENTO", {"TEXT_HELP_WIND_POWER", 9, kPower}},
    {"AYUDA_CHECKPOINT", {"TEXT_HELP_CHECKPOINT", 5, CEstandarte::kNoAction}},
    {"AYUDA_NECESITAS_BLOQUE", {"TEXT_HELP_NEED_BLOCK", 5, CEstandarte::kNoAction}},
    {"AYUDA_COGE_BOLA", {"TEXT_HELP_GRAB_FIREBALL", 5, CEstandarte::kNoAction}},
    {"AYUDA_COGE_MAZO", {"TEXT_HELP_GRAB_MACE", 5, CEstandarte::kNoAction}},
    {"AYUDA_ORBS", {"TEXT_HELP_ORBS", 5, CEstandarte::kNoAction}},
    {"AYUDA_ORBS_SHAKE", {"TEXT_HELP_ORBS_SHAKE", 5, kGlide}},
    {"AYUDA_FUEGOFATUO", {"TEXT_HELP_FUEGOFATUO", 9, CEstandarte::kNoAction}},
};

// The saved-game treasure bits of each level, in level order.
const uint32_t kLevelTreasures[12][3] = {
    {0x2},           {0x80000},       {0x10, 0x1000},   {0x200, 0x8000},  {0x40, 0x10000},   {0x400, 0x4000},
    {0x40000, 0x2000}, {0x20000, 0x80}, {0x4},          {0x8, 0x1, 0x800}, {0x20},           {0x100},
};

const char16_t kPlaceholder[] = u"%%1";
} // namespace

CEstandarte::CEstandarte()
{
    m_touchable = true;
    m_cursorMode = CURSOR_NEVER;
    m_radius = 5.5f;
    m_animated = true;
}

int32_t CEstandarte::GetType() const
{
    return ENTITY_ESTANDARTE;
}

bool CEstandarte::Init(CWorld* world)
{
    CEntity::Init(world);
    ListenToWorldEvents();
    return true;
}

CEstandarte::SHelp CEstandarte::FindHelp(const std::string& info)
{
    for (const SHelpRow& row : kHelpRows)
        if (info == row.info) return row.help;
    return kHelpRows[1].help;
}

int32_t CEstandarte::ParseLevel(const std::string& info)
{
    constexpr std::string_view prefix = "AYUDA_L";
    // Example: AYUDA_L12 gives 12, while AYUDA_L, AYUDA_L07, AYUDA_L3x, AYUDA_L-3 and AYUDA_L13
    // all give 0. The leading-zero and end checks leave each level exactly one spelling.
    if (info.size() <= prefix.size() || info.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* first = info.data() + prefix.size();
    const char* last = info.data() + info.size();
    int32_t level = 0;
    auto [end, error] = std::from_chars(first, last, level);
    if (error != std::errc() || end != last || *first == '0' || level < 1 || level > 12) return 0;
    return level;
}

std::u16string CEstandarte::FillKeyNames(const std::u16string& text, const std::u16string& names)
{
    const std::u16string_view placeholder = kPlaceholder;
    std::u16string out;
    out.reserve(text.size() + names.size());
    size_t from = 0;
    // Only the original text is searched, each time from just past the last match, so names that
    // contain the placeholder are copied as they are. Example: u"Jump with %%1" and u"Space" give
    // u"Jump with Space"; text without the placeholder comes back unchanged.
    for (size_t at = text.find(placeholder); at != std::u16string::npos; at = text.find(placeholder, from))
    {
        out.append(text, from, at - from);
        out += names;
        from = at + placeholder.size();
    }
    out.append(text, from, std::u16string::npos);
    return out;
}

void CEstandarte::CountLevelTreasures(int32_t level, uint32_t mask, int32_t& found, int32_t& total)
{
    found = total = 0;
    if (level < 1 || level > 12) return;
    for (uint32_t bit : kLevelTreasures[level - 1])
    {
        // Rows with fewer than three treasures are padded with zeros, which count toward neither
        // total nor found. For a two-treasure level with one of its bits in the mask, found is 1
        // and total is 2.
        if (!bit) continue;
        ++total;
        if (mask & bit) ++found;
    }
}

void CEstandarte::ReadKeys(const CDefBlock& node)
{
    CEntity::ReadKeys(node);
    m_info = node.GetString("ESTANDARTE_INFO", "");
    m_disableOnTouch = node.GetBool("DISABLE_ON_TOUCH", true);
    m_level = ParseLevel(m_info);
    m_help = FindHelp(m_info);
    PlayAnim("Moverse", false, -1.0f);
}

void CEstandarte::OnLevelLoaded()
{
    // Marking the run banner for deletion lets the world take it out after load.
    if (m_info == "AYUDA_CORRER") SetState(ENTITY_STATE_MARKED_FOR_DELETE);
}

bool CEstandarte::HitTest(SVector3 point, float tolerance) const
{
    const float dx = point.x - m_position.x, dy = point.y - m_position.y;
    // Compares the squared x-y distance with tolerance squared plus radius squared, and z plays no
    // part. With radius 5.5 and tolerance 0, a point counts within 5.5 units.
    return dx * dx + dy * dy <= tolerance * tolerance + m_radius * m_radius;
}

void CEstandarte::OnTouchedByPlayer(CEntity* character)
{
    // Only the player character type triggers it, and only while the banner is armed and ready.
    if (!m_armed || m_state != ENTITY_STATE_READY || !character || character->GetType() != ENTITY_CORVANE) return;
    if (m_level > 0)
    {
        // A level banner disarms with no rearm timer, so it shows its panel once until a restart
        // or Reset.
        ShowLevelPanel();
        m_armed = false;
        return;
    }
    ShowHelp();
    // Without DISABLE_ON_TOUCH the banner stays armed and reacts to every touch; ShowHelp then
    // skips a message that is already showing.
    if (!m_disableOnTouch) return;
    m_armed = false;
    m_rearming = true;
    m_rearmClock = 0;
}

void CEstandarte::ShowHelp()
{
    IWorldSequences* sequences = m_world ? m_world->GetSequences() : nullptr;
    if (!sequences) return;
    const IWorldSequences::SMessageState& state = sequences->GetMessageState();
    // Touching again while the same message is still up does not restart it.
    if (state.active && state.key == m_help.textKey) return;
    const IGameTables* tables = m_world->GetGameHooks().tables;
    const std::string key = m_help.textKey;
    // With no tables hook, the text key itself is shown, each char widened to a char16_t.
    std::u16string text = tables ? tables->GetText(key) : std::u16string(key.begin(), key.end());
    if (m_help.action != kNoAction)
        text = FillKeyNames(text, tables ? tables->GetActionKeyNames(m_help.action) : std::u16string());
    sequences->ShowMessageText(key, text, m_id, m_help.seconds);
}

void CEstandarte::ShowLevelPanel()
{
    IGamePanels* panels = m_world ? m_world->GetGameHooks().panels : nullptr;
    if (!panels || panels->IsLevelInfoShowing()) return;
    const IGameTables* tables = m_world->GetGameHooks().tables;
    int32_t found = 0, total = 0;
    // With no tables hook the mask is 0, so the panel shows 0 found out of the level's total.
    CountLevelTreasures(m_level, tables ? tables->GetSavedTreasureMask() : 0, found, total);
    panels->ShowLevelInfo(m_level, found, total);
}

void CEstandarte::Update(float dt)
{
    if (m_rearming)
    {
        m_rearmClock += dt;
        // Example: with kRearmTime 10, a help banner touched at time 0 reacts again from the first
        // step whose clock reaches 10.
        if (m_rearmClock >= kRearmTime)
        {
            m_rearming = false;
            m_armed = true;
        }
    }
    CEntity::Update(dt);
}

bool CEstandarte::OnWorldEvent(const SWorldEvent& event)
{
    if (event.name == "CORVANE_RESTART")
    {
        m_armed = true;
        m_rearming = false;
        m_rearmClock = 0;
    }
    return CEntity::OnWorldEvent(event);
}

void CEstandarte::Reset()
{
    m_armed = true;
    m_rearming = false;
    m_rearmClock = 0;
    CEntity::Reset();
    PlayAnim("Moverse", false, -1.0f);
}
