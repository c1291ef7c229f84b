/*
 * Maps POSIX locale strings to text language ids. The first non-empty variable is cut at its first
 * territory, codeset or modifier separator, and the bare language code is looked up in a fixed
 * table.
 */
#include "app/platform/SystemLanguage.h"

#include <cstdlib>
#include <string_view>

uint32_t LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* locale = nullptr;
    for (const char* candidate : {lcAll, lcMessages, lang})
        if (candidate && *candidate)
        {
            locale = candidate;
            break;
        }
    if (!locale) return 1;
    // The language is what comes before the territory, codeset or modifier.
    std::string_view name(locale);
    // Example: "pt_BR.UTF-8" cuts to "pt", which is not in the table, so the result is 1. With no
    // separator, find_first_of returns npos and substr keeps the whole string, so "de" stays "de"
    // and yields 2.
    name = name.substr(0, name.find_first_of("_.@"));
    struct SLanguage
    {
        std::string_view code;
        uint32_t id;
    };
    static constexpr SLanguage kLanguages[] = {{"en", 1}, {"es", 4}, {"fr", 3}, {"de", 2},
                                               {"it", 5}, {"pl", 7}, {"cs", 8}};
    for (const SLanguage& language : kLanguages)
        if (name == language.code) return language.id;
    return 1;
}

uint32_t GetSystemLanguage()
{
    return LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}
