/*
 * Builds the ISteam service through TService, whose factory makes a CSteamNULL that takes its
 * language from the process locale.
 */
#include "app/platform/Steam.h"

#include "app/platform/SystemLanguage.h"

ISteam* ISteam::Create()
{
    return TService<ISteam>::Create([] { return std::make_unique<CSteamNULL>(); });
}

void ISteam::Destroy()
{
    TService<ISteam>::Destroy();
}

uint32_t CSteamNULL::GetSystemLanguage()
{
    return ::GetSystemLanguage();
}
