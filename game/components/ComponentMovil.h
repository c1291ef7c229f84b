#pragma once
// CComponentMovil (kind 1, block MOVIL): moves its entity along a list of
// targets, straight ahead, after the player character or in a small
// oscillation around where it was placed.
//
// Contract:
// - Entities with a kinematic body are moved by sending the body on; the
//   rest are moved through their pending impulse (or velocity).
// - An empty target list leaves a GOTO entity where it is.
// - A zero drive (the entity exactly on its target) moves nothing.

#include "core/math/Vector.h"
#include "game/components/Component.h"

#include <vector>

class CComponentMovil final : public IComponent
{
  public:
    enum EState : int32_t
    {
        MOVIL_NONE = 0,
        MOVIL_MOVING = 1
    };
    enum EBehaviour : int32_t
    {
        BEHAVIOUR_NONE = 0,
        BEHAVIOUR_STRAIGHT = 1,
        BEHAVIOUR_GOTO_TARGET = 2,
        BEHAVIOUR_OSCILLATE_IN_PLACE = 3,
        BEHAVIOUR_GOTO_TARGET_OSCILLATE = 4,
        BEHAVIOUR_FOLLOW_PLAYER = 5
    };

    explicit CComponentMovil(CEntity* owner) : IComponent(owner) {}

    bool Init() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetKind() const override { return COMPONENT_MOVIL; }
    void DebugPrint(std::string& text) override;
    void Update(float dt) override;
    // Takes the oscillation centre from the entity; before ReadKeys.
    virtual void PrepareFromEntity();

    void SetSpeed(float speed) { m_speed = speed; }
    float GetSpeed() const { return m_speed; }
    void SetBehaviour(int32_t behaviour) { m_behaviour = behaviour; }
    int32_t GetBehaviour() const { return m_behaviour; }
    void AddTarget(Math::SVector3 target) { m_targets.push_back(target); }
    void SetSingleTarget(Math::SVector3 target);
    void AddTargets(const std::vector<Math::SVector3>& targets);
    const std::vector<Math::SVector3>& GetTargets() const { return m_targets; }
    int32_t GetTargetIndex() const { return m_targetIndex; }
    void SetDriveVelocity(bool on) { m_driveVelocity = on; }

    static const char* GetStateName(int32_t state);
    static const char* GetBehaviourName(int32_t behaviour);

  private:
    bool Passed(Math::SVector3 position, Math::SVector3 target) const;
    void Oscillate(float dt);

    int32_t m_behaviour = BEHAVIOUR_NONE;
    std::vector<Math::SVector3> m_targets;
    int32_t m_targetIndex = 0;
    float m_speed = 0;
    float m_CounterX = 0, m_CounterY = 0;
    Math::SVector3 m_basePosition;
    float m_oscDampX = 1.25f, m_oscDampY = 2.5f;
    float m_oscAmountX = 0.3f, m_oscAmountY = 0.2f;
    bool m_depthAware = true;
    Math::SVector3 m_legStart;
    bool m_driveVelocity = false;
    bool m_autoAdvance = true;
    bool m_passByPrevious = true;
};

IComponent* MakeComponentMovil(CEntity* owner);
