/*
 * Builds the list of loadable levels in load order and answers the id rules the game mode needs:
 * the title keys, level names coming from events, and each level's successor.
 */
#include "ui/LevelTable.h"

#include <charconv>

CLevelTable::CLevelTable(const std::string& startLevel)
{
    // The test entry comes first, so Find's fallback for an unknown id is the start level when one
    // is set, and level 1 otherwise.
    if (!startLevel.empty()) m_entries.push_back({startLevel, GetTitleKey(kTestLevel), kTestLevel});
    for (int32_t id = 1; id <= kEpisodeLevels; ++id)
        m_entries.push_back({"Levels/E1/L" + std::to_string(id) + ".txt", GetTitleKey(id), id});
    m_entries.push_back({"Levels/E1/L98.txt", GetTitleKey(kSelectorLevel), kSelectorLevel});
    m_entries.push_back({"Levels/E1/L99.txt", GetTitleKey(kSecretLevel), kSecretLevel});
}

bool CLevelTable::Contains(int32_t id) const
{
    for (const SLevelEntry& entry : m_entries)
        if (entry.id == id) return true;
    return false;
}

const SLevelEntry& CLevelTable::Find(int32_t id) const
{
    for (const SLevelEntry& entry : m_entries)
        if (entry.id == id) return entry;
    return m_entries.front();
}

std::string CLevelTable::GetTitleKey(int32_t id)
{
    if (id >= 1 && id <= kEpisodeLevels) return "TEXT_LEVEL_E1L" + std::to_string(id);
    if (id == kSelectorLevel) return "";
    if (id == kSecretLevel) return "TEXT_LEVEL_SECRET";
    return "TEXT_LEVEL_TEST";
}

int32_t CLevelTable::ParseLevelName(std::string_view name)
{
    if (name == "MainMenu") return kMainMenu;
    // Only "L" plus one or two digits with no leading zero can pass. "L7" gives 7, "L07" gives 0,
    // and "L13" parses but is out of range, so it also gives 0.
    if (name.size() < 2 || name.size() > 3 || name[0] != 'L' || name[1] == '0') return 0;
    int32_t id = 0;
    auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), id);
    if (ec != std::errc() || end != name.data() + name.size()) return 0;
    return id >= 1 && id <= kEpisodeLevels ? id : 0;
}

int32_t CLevelTable::GetNextLevel(int32_t id)
{
    // Levels 12, 98, 99 and 999 all go on to level 1.
    return id >= 1 && id < kEpisodeLevels ? id + 1 : 1;
}
