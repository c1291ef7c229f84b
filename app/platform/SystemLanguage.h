#pragma once
// The player's interface language from the locale variables, as a text
// language id: English 1, German 2, French 3, Spanish 4, Italian 5, Polish 7,
// Czech 8; anything else (or no locale at all) is English.

#include <cstdint>

// The first non-empty of LC_ALL, LC_MESSAGES and LANG decides ("fr_FR.UTF-8",
// "de", "pt_BR"...). Null arguments count as unset.
uint32_t LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same for this process's environment.
uint32_t GetSystemLanguage();
