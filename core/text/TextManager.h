#pragma once
// Localised text: every text shown to the player is looked up by an ASCII key
// ("TEXT_PLAY") in the table of the current language.
//
// SetLanguage fills the table from the language folder "Text/<folder>", file
// by file: Game.txt, Relics.txt, Dialogs.txt, Intro.txt; a key stored again
// replaces the earlier text, so later files override earlier ones. A missing
// or rejected file adds nothing. A key without an entry reads as the key
// itself, so a missing translation shows but never fails.
//
// One instance per pass of the shell; the language does not change at run
// time (the options menu restarts the shell instead). Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class CTextManager
{
  public:
    static constexpr int kFileCount = 4;
    static const char* const kFiles[kFileCount];

    // The folder of a language id ("English/"): region 1 selects the US
    // folders of English, French and Spanish; an unknown id gives English.
    static const char* GetLanguageFolder(int region, int language);

    // Clears the table and loads the language's files through the file
    // system. Always true.
    bool SetLanguage(int region, int language);
    // Adds the pairs of one file's bytes; false (nothing added) when the file
    // is rejected.
    bool AddFile(const uint8_t* data, size_t size);
    // Loads one file by data path; false when it is missing or rejected.
    bool LoadFile(std::string_view path);

    // The stored text, or the key itself widened byte by byte.
    std::u16string GetText(std::string_view key) const;
    bool HasText(std::string_view key) const;
    size_t GetCount() const { return m_texts.size(); }
    void Clear() { m_texts.clear(); }

  private:
    struct SHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, std::u16string, SHash, std::equal_to<>> m_texts;
};
