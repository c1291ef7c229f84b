#pragma once
// CLevelTable: the levels the game mode can load, as (file, title key, id),
// and the rules that name the level after another one.
//
//   id     file                           title key
//   999    START_LEVEL (only when set)    "TEXT_LEVEL_TEST"
//   1..12  "Levels/E1/L1.txt" ...         "TEXT_LEVEL_E1L1" ...
//   98     "Levels/E1/L98.txt"            "" (no title shown)
//   99     "Levels/E1/L99.txt"            "TEXT_LEVEL_SECRET"
//
// An id not in the table finds the first entry. A level's successor is
// id + 1 for 1..11 and 1 for everything else (the episode wraps after 12).
// Level names in a "NEXT_LEVEL" event: "L1".."L12" name those levels,
// "MainMenu" is 1000; anything else is 0, meaning "the next one".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SLevelEntry
{
    std::string file;
    std::string titleKey;
    int32_t id = 0;
};

class CLevelTable
{
  public:
    static constexpr int32_t kTestLevel = 999;
    static constexpr int32_t kSelectorLevel = 98;
    static constexpr int32_t kSecretLevel = 99;
    static constexpr int32_t kMainMenu = 1000;
    static constexpr int32_t kEpisodeLevels = 12;

    // The table for a START_LEVEL path ("" leaves the test level out).
    explicit CLevelTable(const std::string& startLevel = "");

    const std::vector<SLevelEntry>& GetEntries() const { return m_entries; }
    bool Contains(int32_t id) const;
    // The entry of an id, or the first entry for an id not in the table.
    const SLevelEntry& Find(int32_t id) const;

    static std::string GetTitleKey(int32_t id);
    static int32_t ParseLevelName(std::string_view name);
    static int32_t GetNextLevel(int32_t id);

  private:
    std::vector<SLevelEntry> m_entries;
};
