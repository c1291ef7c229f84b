#include "app/platform/Steam.h"

#include "app/platform/SystemLanguage.h"

ISteam* ISteam::s_instance = nullptr;

ISteam* ISteam::Create()
{
    Destroy();
    s_instance = new CSteamNULL();
    return s_instance;
}

void ISteam::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

uint32_t CSteamNULL::GetSystemLanguage()
{
    return ::GetSystemLanguage();
}
