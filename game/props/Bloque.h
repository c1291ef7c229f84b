#pragma once
// CBloque (type 19): a movable stone or crate. The player drags it with her
// power; it falls, lands with a thud, may be shot apart (and comes back), and
// a lock stone can take it and fix it in place.
//
// Contract:
// - Moving the block anywhere by code (a restore, a lock stone pulling it in)
//   moves its body with it and clears the body's velocities, so the physics
//   world never carries it back or off.
// - A locked block keeps its body out of the physics world, also when the
//   world wakes the block again; a broken block likewise until it is
//   restored.
// - "CORVANE_RESTART" restores it (with RESTORE_ON_DEATH, unless locked).
// - Without a physics body the operations that need it only move the
//   entity.

#include "game/entities/Entity.h"
#include "game/props/PropSound.h"

#include <array>

namespace Audio
{
class CSoundEmitter;
}
class CComponentPhysic;

class CBloque : public CEntity
{
  public:
    static constexpr float kLandingGap = 0.5f;
    static constexpr float kFullLanding = 5.0f;
    static constexpr float kLockSoundDelay = 0.9f;
    static constexpr float kSlideDecay = 20.0f;
    static constexpr float kSpeedLimitX = 5.0f;

    CBloque();
    ~CBloque() override;

    bool Init(CWorld* world) override;
    void Release() override;
    void Create() override;
    void ReadKeys(const CDefBlock& node) override;
    void OnLevelLoaded() override;
    int32_t GetType() const override;
    void Update(float dt) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void OnHit(int32_t kind) override;
    void Reset() override;
    void Activate() override;
    void OnReleased() override;
    bool IsShootTarget() const override { return m_canShot; }
    bool CanPlayerInteract() const override { return !m_canShot && !m_locked; }
    bool DrainsDragEnergy() const override { return true; }
    float GetDragEnergyRate() const override;
    bool DragsByCentre() const override { return true; }

    void LockIntoPlace();
    void Restore();
    // Places the block and its body at the point with velocities cleared.
    void Teleport(SVector3 position);

    int32_t GetBlockId() const { return m_blockId; }
    bool IsLocked() const { return m_locked; }
    bool IsBroken() const { return m_broken; }
    bool IsStone() const { return m_stone; }
    bool IsCrate() const { return m_woodBox || m_woodBoxStrong; }
    // Kept from the level for the shooting rules; the block itself does not use it.
    bool RestoresOnShoot() const { return m_restoreOnShoot; }
    const SVector3& GetRestorePosition() const { return m_restorePosition; }
    CComponentPhysic* GetPhysic() const;
    // Count of landings loud enough to be heard (for the level's statistics).
    int32_t GetLandingCount() const { return m_landings; }

  private:
    void UpdateLanding(bool onGround);
    void UpdateEnemyContacts();
    void SetDragSound(bool playing);

    bool m_movableByPlayer = true;
    bool m_canShot = false;
    bool m_woodBox = false;
    bool m_woodBoxStrong = false;
    bool m_blockX = false, m_blockY = false;
    bool m_blockRotation = true;
    bool m_restoreOnShoot = true;
    bool m_canBreak = true;
    bool m_restoreOnDeath = true;
    bool m_checkEnemies = false;
    int32_t m_blockId = 0;
    bool m_stone = false;
    bool m_locked = false;
    bool m_dragWasEnabled = true;
    bool m_broken = false;
    float m_lockClock = 0;
    bool m_lockSoundPlayed = true;
    bool m_wasOnGround = false;
    float m_lastGroundY = 0;
    float m_sinceLanding = 0;
    int32_t m_landings = 0;
    SVector3 m_restorePosition;
    CGameParticleInstance* m_dustTrail = nullptr;
    bool m_dragSoundPlaying = false;
    Audio::CSoundEmitter* m_dragEmitter = nullptr;
    int32_t m_dragSound = -1;
    CPropSound m_explosions[2];
    std::array<CPropSound, 5> m_impacts;
    CPropSound m_lockSound;
};
