/*
 * Keeps one table from narrowed key to text. SetLanguage empties it and feeds the four files of a
 * language folder, in kFiles order, through LoadFile and AddFile. Keys from later files overwrite
 * earlier ones, and GetText falls back to the key itself.
 */
#include "core/text/TextManager.h"

#include "core/filesystem/FileSystem.h"
#include "core/text/TextFile.h"

#include <vector>

const char* const CTextManager::kFiles[kFileCount] = {"Game.txt", "Relics.txt", "Dialogs.txt", "Intro.txt"};

const char* CTextManager::GetLanguageFolder(int region, int language)
{
    // language id -> folder for region 0, folder for region 1
    static const char* const kFolders[][2] = {
        {"Japanese/", "Japanese/"}, {"English/", "EnglishUS/"}, {"German/", "German/"},
        {"French/", "FrenchUS/"},   {"Spanish/", "SpanishUS/"}, {"Italian/", "Italian/"},
        {"Dutch/", "Dutch/"},       {"Polish/", "Polish/"},     {"Czech/", "Czech/"},
    };
    constexpr int kCount = static_cast<int>(sizeof kFolders / sizeof kFolders[0]);
    if (language < 0 || language >= kCount) return "English/";
    // An out-of-range language returns "English/" whatever the region.
    return kFolders[language][region == 1 ? 1 : 0];
}

bool CTextManager::SetLanguage(int region, int language)
{
    m_texts.clear();
    std::string folder = std::string("Text/") + GetLanguageFolder(region, language);
    // Each file's result is ignored, so a missing file still leaves the texts of the others.
    for (const char* file : kFiles)
        LoadFile(folder + file);
    return true;
}

bool CTextManager::AddFile(const uint8_t* data, size_t size)
{
    std::vector<STextPair> pairs;
    if (!ReadTextFile(data, size, pairs)) return false;
    for (STextPair& pair : pairs)
        m_texts.insert_or_assign(std::move(pair.key), std::move(pair.text));
    return true;
}

bool CTextManager::LoadFile(std::string_view path)
{
    CFileSystem* fs = CFileSystem::Get();
    if (!fs) return false;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> data = fs->ReadWholeFile(path, &size);
    return data && AddFile(data.get(), size);
}

std::u16string CTextManager::GetText(std::string_view key) const
{
    // The transparent hash and std::equal_to<> let find take the string_view without building a
    // std::string.
    auto it = m_texts.find(key);
    return it != m_texts.end() ? it->second : WidenKey(key);
}

bool CTextManager::HasText(std::string_view key) const
{
    return m_texts.find(key) != m_texts.end();
}
