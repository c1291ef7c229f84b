#pragma once
// CBrasero (type 6): a brazier that gives the level a will-o'-the-wisp. At
// its first step, unless BRASERO_DISABLED, it spawns its wisp 3.8 above
// itself and is that wisp's spawner; it does nothing else afterwards.
//
// Contract:
// - It answers the altar's type id: it is never touchable, so the player
//   character's altar handling only ever meets altars.
// - The wisp is referred to by id; FUEGO_LIFE (when set) is the life the
//   wisp takes from its spawner.

#include "game/entities/Entity.h"

class CBrasero : public CEntity
{
  public:
    static constexpr float kWispHeight = 3.8f;

    CBrasero();

    void Create() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetType() const override;
    void Update(float dt) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void DebugPrint(std::string& text) override;

    bool IsDisabled() const { return m_disabled; }
    bool HasFuegoLife() const { return m_hasFuegoLife; }
    float GetFuegoLife() const { return m_fuegoLife; }
    // The wisp it spawned (0 before it did, or once the wisp is gone).
    int32_t GetWispId() const { return m_wispId; }
    SVector3 GetSpawnPoint() const { return m_position + Math::V3(0, kWispHeight, 0); }

  private:
    bool m_disabled = false;
    bool m_hasFuegoLife = false;
    float m_fuegoLife = 0;
    bool m_spawned = false;
    int32_t m_wispId = 0;
};
