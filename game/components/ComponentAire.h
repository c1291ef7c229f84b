#pragma once
// CComponentAire (kind 5, block AIRE): an area of wind that pushes the
// player character while it is in the air. The wind comes in gusts (calm,
// rising, blowing, falling) unless it blows all the time.
//
// Contract:
// - Radial areas use the entity's radius; box areas a box centred on the
//   entity (SCALE full size, ROT orientation).
// - The random durations come from a generator of the component's own,
//   seeded from its entity's id, so a level replays the same.
// - Effects go through the game's particle starts; when none can be made the
//   wind blows all the same.

#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "game/components/Component.h"

#include <random>
#include <vector>

class CGameParticleInstance;

class CComponentAire final : public IComponent
{
  public:
    enum EAreaType : int32_t
    {
        AIRE_RADIAL = 1,
        AIRE_BOX = 2
    };
    enum EGust : int32_t
    {
        GUST_CALM = 0,
        GUST_RISING = 1,
        GUST_BLOWING = 2,
        GUST_FALLING = 3
    };

    explicit CComponentAire(CEntity* owner) : IComponent(owner) {}
    ~CComponentAire() override;

    bool Init() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetKind() const override { return COMPONENT_AIRE; }
    void DebugPrint(std::string& text) override;
    void Update(float dt) override;

    bool IsInWind(const CEntity& entity) const;
    int32_t GetAreaType() const { return m_areaType; }
    int32_t GetGust() const { return m_gust; }
    float GetForce() const { return m_force; }
    float GetMaxForce() const { return m_maxForce; }
    const Math::SVector3& GetWindDirection() const { return m_direction; }
    float GetGustDuration() const { return m_gustDuration; }

  private:
    struct SEffect
    {
        CGameParticleInstance* instance = nullptr;
        float life = 0;
    };
    float Uniform(float low, float high);
    void UpdateEffects(float dt);
    void UpdateGust(float dt);
    void StopEffects();

    int32_t m_areaType = AIRE_RADIAL;
    int32_t m_gust = GUST_CALM;
    Math::SVector3 m_direction;
    Math::SVector3 m_boxHalf;
    Math::SQuat m_boxRotation;
    float m_gustTimer = 0, m_gustDuration = 1;
    float m_maxForce = 0, m_force = 0;
    float m_radiusKey = 1.0f; // read and kept; radial areas use the entity's radius
    bool m_alwaysActive = false;
    bool m_sand = false;
    std::vector<SEffect> m_effects;
    float m_spawnTimer = 0, m_nextSpawn = 0;
    std::minstd_rand m_random;
};

IComponent* MakeComponentAire(CEntity* owner);
