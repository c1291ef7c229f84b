#pragma once
// CPowerUp (type 3): a treasure or a heart floating in place. Touched by the
// player character it rises, grows and fades for a second, then goes out of
// play (a power-up spawned at run time is deleted instead).
//
// Contract:
// - It is collected once: the first touch makes it untouchable, so the
//   player character never collects it again on the following steps of its
//   rise.
// - A treasure already found in the saved game (except number 99) is silent:
//   its pick-up shows no text.
// - TESOROID outside 1..20 shows the first treasure's model and stands for no
//   saved-game bit.

#include "game/entities/Entity.h"
#include "game/world/GameHooks.h"

class CPowerUp : public CEntity, public IPickUp
{
  public:
    static constexpr float kSpinPeriod = 1.5f;
    static constexpr float kRiseSpeed = 2.0f;
    static constexpr float kCollectTime = 1.0f;
    static constexpr int32_t kAlwaysNewTreasure = 99;

    CPowerUp();

    bool Init(CWorld* world) override;
    void Create() override;
    void ReadKeys(const CDefBlock& node) override;
    void OnLevelLoaded() override;
    int32_t GetType() const override;
    void Update(float dt) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void OnTouchedByPlayer(CEntity* character) override;
    void Reset() override;

    void SetKind(int32_t kind);
    void SetTreasureId(int32_t id) { m_treasureId = id; }
    int32_t GetKind() const override { return m_kind; }
    int32_t GetTreasureId() const override { return m_treasureId; }
    bool IsSilent() const override { return m_silent; }
    bool IsCollected() const { return m_collected; }
    bool IsSpawned() const { return m_spawned; }

  private:
    void SetFloating(bool on);
    void UpdateSilent();

    int32_t m_kind = KIND_NONE;
    int32_t m_treasureId = 0;
    bool m_silent = false;
    bool m_spawned = true;
    bool m_collected = false;
    float m_collectClock = 0;
    float m_spin = 0;
    SVector3 m_collectedAt;
};
