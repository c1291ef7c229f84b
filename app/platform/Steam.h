#pragma once
// ISteam: the platform-store interface. The program reports achievements to
// it and asks it for the player's interface language; CSteamNULL, the only
// implementation, answers the language from the locale and ignores the rest.
// Created at core start-up and destroyed at core shutdown; Get() is null
// outside that span. Main thread only.

#include "core/platform/Service.h"

#include <cstdint>

class ISteam
{
  public:
    virtual ~ISteam() = default;
    // The text language id of the player's interface language.
    virtual uint32_t GetSystemLanguage() = 0;
    virtual void RunFrame() = 0;
    virtual void SetAchievement(uint32_t index) = 0;

    static ISteam* Get() { return TService<ISteam>::Get(); }
    static ISteam* Create(); // the running one when there is one
    static void Destroy();
};

class CSteamNULL final : public ISteam
{
  public:
    uint32_t GetSystemLanguage() override;
    void RunFrame() override {}
    void SetAchievement(uint32_t /*index*/) override {}
};
