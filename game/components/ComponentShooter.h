#pragma once
// CComponentShooter (kind 3, block SHOOTER): fires projectiles (or spawns
// clouds and charging satyrs) at a fixed period, aimed at the player
// character or along a set direction.
//
// Contract:
// - Shooters with the same period fire in the same steps: on activation the
//   counter is set from the world's clock.
// - A spawned entity joins the active set and updates from the next step.
// - A spawn the factory cannot make fires nothing.

#include "core/math/Vector.h"
#include "game/components/Component.h"

class CComponentShooter final : public IComponent
{
  public:
    enum EState : int32_t
    {
        SHOOTER_NONE = 0,
        SHOOTER_PAUSED = 1,
        SHOOTER_IDLE = 2,
        SHOOTER_SHOOTING = 3,
        SHOOTER_CUSTOM = 4
    };
    enum EProjectile : int32_t
    {
        PROJECTILE_NONE = 0,
        PROJECTILE_FIREBALL = 1,
        PROJECTILE_HYDRA = 2,
        PROJECTILE_FIREBALL_HYDRA = 3,
        PROJECTILE_HELIOS = 4,
        PROJECTILE_HELIOS_FRAG = 5,
        PROJECTILE_NUBE = 7,
        PROJECTILE_SATIRO = 8
    };
    // The shortest period a level may set: a zero or negative one would fire
    // every step.
    static constexpr float kMinWaitTime = 0.05f;

    explicit CComponentShooter(CEntity* owner) : IComponent(owner) {}

    bool Init() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetKind() const override { return COMPONENT_SHOOTER; }
    void DebugPrint(std::string& text) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void Activate() override;
    void Update(float dt) override;

    // Fires now; the spawned entity, or null when nothing could be made.
    CEntity* Shoot();
    void SetShootFrom(Math::SVector3 from) { m_shootFrom = from; }
    void SetShootDirection(Math::SVector3 direction) { m_shootDirection = direction; }
    void SetAimPlayer(bool on) { m_aimPlayer = on; }
    void SetProjectileType(int32_t type) { m_projectileType = type; }
    void SetWaitTime(float seconds);
    // Seconds each shot lives (-1: the projectile's own life).
    void SetProjectileLife(float seconds) { m_projectileLife = seconds; }
    float GetProjectileLife() const { return m_projectileLife; }

    float GetWaitTime() const { return m_waitTime; }
    float GetCounter() const { return m_counter; }
    int32_t GetProjectileType() const { return m_projectileType; }
    const Math::SVector3& GetShootDirection() const { return m_shootDirection; }
    int32_t GetShotCount() const { return m_shots; }

    static int32_t ParseProjectileType(const char* name);
    static const char* GetProjectileName(int32_t type);
    static const char* GetStateName(int32_t state);

  private:
    Math::SVector3 m_shootFrom;
    Math::SVector3 m_shootDirection = {0, 1, 0};
    float m_waitTime = 4.0f;
    float m_counter = 0;
    int32_t m_shots = 0;
    bool m_aimPlayer = true;
    int32_t m_projectileType = PROJECTILE_FIREBALL;
    float m_projectileLife = -1.0f;
    float m_projectileSpeed = 0;
};

IComponent* MakeComponentShooter(CEntity* owner);
