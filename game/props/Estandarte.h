#pragma once
// CEstandarte (type 5): a help banner. Touched by the player character it
// shows its help text in the message box (once, then again 10 s later), or,
// for a level banner ("AYUDA_L1" ... "AYUDA_L12"), the level's panel with its
// treasures found.
//
// Contract:
// - "%%1" in a help text is replaced by the names of the keys bound to the
//   banner's action pair, as plain text: whatever the names or the text
//   hold, nothing is ever read as a format.
// - An unknown ESTANDARTE_INFO shows the jump help.
// - A run banner ("AYUDA_CORRER") takes itself out of the level once it is
//   loaded, through the world's removal of marked entities.
// - "CORVANE_RESTART" re-arms every banner.

#include "game/entities/Entity.h"

#include <string>

class CEstandarte : public CEntity
{
  public:
    static constexpr float kRearmTime = 10.0f;
    static constexpr int32_t kNoAction = -1;

    struct SHelp
    {
        const char* textKey;
        float seconds;
        int32_t action; // the primary action of the pair, or kNoAction
    };

    CEstandarte();

    bool Init(CWorld* world) override;
    void ReadKeys(const CDefBlock& node) override;
    void OnLevelLoaded() override;
    int32_t GetType() const override;
    void Update(float dt) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void OnTouchedByPlayer(CEntity* character) override;
    bool HitTest(SVector3 point, float tolerance) const override;
    void Reset() override;

    bool IsArmed() const { return m_armed; }
    // 1..12 for a level banner, else 0.
    int32_t GetLevel() const { return m_level; }
    const SHelp& GetHelp() const { return m_help; }

    // The help of an ESTANDARTE_INFO value (the jump help for unknown ones).
    static SHelp FindHelp(const std::string& info);
    // 1..12 for "AYUDA_L1" ... "AYUDA_L12", else 0.
    static int32_t ParseLevel(const std::string& info);
    // The text with every "%%1" replaced by the names, as plain text.
    static std::u16string FillKeyNames(const std::u16string& text, const std::u16string& names);
    // Treasures of a level found in the mask, and how many the level has.
    static void CountLevelTreasures(int32_t level, uint32_t mask, int32_t& found, int32_t& total);

  private:
    void ShowHelp();
    void ShowLevelPanel();

    std::string m_info;
    SHelp m_help{};
    int32_t m_level = 0;
    bool m_disableOnTouch = true;
    bool m_armed = true;
    bool m_rearming = false;
    float m_rearmClock = 0;
};
