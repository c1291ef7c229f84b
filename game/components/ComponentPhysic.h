#pragma once
// CComponentPhysic (kind 6, block PHYSIC): an entity's rigid body. A thin
// layer over the physics bridge's body object: it fills the body description
// from the PHYSIC keys and its entity, answers the body's questions about the
// entity, and passes the body's reports on to it.
//
// Contract:
// - ReadKeys creates the body once; a second request is ignored.
// - Update (called by the entity's step) runs the body's ground rays and
//   contacts and moves the entity to the body.
// - Deactivate takes the body out of the physics world while its entity is
//   out of the active set; Activate puts it back (a body still in the world
//   is only woken, never added twice).
// - Other entities (the ground under the body, contact partners) are held by
//   id inside the body and dropped on "REM_ENTITY".

#include "game/components/Component.h"
#include "physics/IPhysicBodyOwner.h"
#include "physics/PhysicBody.h"

class CComponentPhysic final : public IComponent, public Physics::IPhysicBodyOwner
{
  public:
    explicit CComponentPhysic(CEntity* owner) : IComponent(owner) {}
    ~CComponentPhysic() override;

    int32_t GetKind() const override { return COMPONENT_PHYSIC; }
    void ReadKeys(const CDefBlock& node) override;
    void Update(float dt) override;
    void DebugPrint(std::string& text) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void Activate() override;
    void Deactivate() override;

    // Code sets these before the body is created (satyrs, amphorae, the
    // heroine's contact flags).
    Physics::SPhysicBodyDesc& GetDesc() { return m_desc; }
    // Creates the body from the description (once).
    bool CreateBody();

    Physics::CPhysicBody& GetBody() { return m_body; }
    const Physics::CPhysicBody& GetBody() const { return m_body; }
    bool IsRemovedFromWorld() const { return m_body.IsRemovedFromWorld(); }
    int GetGroundEntity() const { return m_body.GetGroundEntity(); }
    void SetKinematicTarget(const Math::SVector3& p) { m_body.SetKinematicTarget(p); }
    void SetLinearVelocity(const Math::SVector3& linear, const Math::SVector3& angular)
    {
        m_body.SetLinearVelocity(linear, angular);
    }
    bool RayHitsMe(const Math::SVector3& from, const Math::SVector3& to) const { return m_body.RayHitsMe(from, to); }
    void LockAxis(int axis, bool on) { m_body.LockAxis(axis, on); }

    // IPhysicBodyOwner.
    int GetPhysicOwnerId() const override;
    Math::SVector3 GetPhysicOwnerPosition() const override;
    Math::SVector3 GetPhysicOwnerFocusPoint() const override;
    int GetPhysicOwnerDamage() const override;
    void OnPhysicMoveTo(const Math::SVector3& position) override;
    void OnSandVolume(int volumeId) override;
    void OnDeathVolume(int volumeId) override;
    void OnDamageVolume(int volumeId) override;
    void OnImpactTop(int senderId, int damage) override;

  private:
    Physics::SPhysicBodyDesc m_desc;
    Physics::CPhysicBody m_body;
};

IComponent* MakeComponentPhysic(CEntity* owner);
