#pragma once
// CComponentRide (kind 4, block RIDE): a platform the player character can
// stand on. The rider is carried along when the platform moves, and a
// platform that sinks dips under a new rider and rises back when it leaves.
//
// Contract:
// - The rider is kept by entity id and forgotten on "REM_ENTITY" (the
//   entity listens to world events for that).
// - A rider id that no longer names an entity is treated as no rider.

#include "core/math/Vector.h"
#include "game/components/Component.h"

class CComponentRide final : public IComponent
{
  public:
    static constexpr float kRiderLift = 0.02f;

    explicit CComponentRide(CEntity* owner) : IComponent(owner) {}

    bool Init() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetKind() const override { return COMPONENT_RIDE; }
    void OnEntityMoved() override;
    void DebugPrint(std::string& text) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void Update(float dt) override;

    void Mount(CEntity* rider);
    void Dismount();
    bool IsWithin(Math::SVector3 point, float tolerance) const;

    int32_t GetRiderId() const { return m_riderId; }
    CEntity* GetRider() const;
    float GetHalfWidth() const { return m_halfWidth; }
    float GetFloorHeight() const { return m_floorHeight; }
    float GetDipAmount() const { return m_dipAmount; }
    int32_t GetDipState() const { return m_dipState; }
    void SetSinks(bool on) { m_sinks = on; }

  private:
    void PlaceRider();

    int32_t m_riderId = 0;
    float m_halfWidth = 1.0f;
    float m_floorHeight = 0;
    bool m_sinks = true;
    float m_restHeight = 0;
    float m_dipAmount = 0;
    float m_dipRate = 0.6f;
    int32_t m_dipState = 0;
};

IComponent* MakeComponentRide(CEntity* owner);
