#pragma once
// CComponentArrastrable (kind 2, block ARRASTRABLE): lets the player pull the
// entity about with the cursor power, and optionally sends it back to its
// origin once released (or once something else moved it away).
//
// Contract:
// - The player controller calls StartDrag every step it holds the entity
//   and StopDrag when it lets go.
// - The body's speed limits and gravity are taken over only for a drag and
//   given back only after one; a restore ends a drag the same way.
// - Whatever places the entity (reaching the origin or the target, a
//   restore) clears its velocities so gravity cannot carry it off again.
// - Level values that would make the pull overshoot or the return stall are
//   held to safe minimums.

#include "core/math/Vector.h"
#include "game/components/Component.h"

#include <cmath>
#include <string>

namespace Audio
{
class CSoundEmitter;
}

class CComponentArrastrable final : public IComponent
{
  public:
    enum EState : int32_t
    {
        ARRASTRABLE_NONE = 0,
        ARRASTRABLE_IDLE = 1,
        ARRASTRABLE_DRAGGED = 2,
        ARRASTRABLE_WAITING_TO_RETURN = 3,
        ARRASTRABLE_RETURNING_TO_ORIGIN = 4
    };
    static constexpr float kDragGain = 10.0f;
    // The pull moves the entity by kDragGain * dt / weight of the gap each
    // step; below this weight a 1/60 s step would overshoot the target.
    static constexpr float kMinWeight = kDragGain / 60.0f;
    static constexpr float kMinReturnSpeed = 0.1f;
    static constexpr float kDragSpeedLimit = 6.0f;
    static constexpr float kDragSoundSpeed = 0.35f;
    static constexpr float kDragSoundVolume = 0.85f;
    static constexpr float kDisplacedDistance = 0.1f;

    explicit CComponentArrastrable(CEntity* owner) : IComponent(owner) {}
    ~CComponentArrastrable() override;

    bool Init() override;
    void ReadKeys(const CDefBlock& node) override;
    int32_t GetKind() const override { return COMPONENT_ARRASTRABLE; }
    void DebugPrint(std::string& text) override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void Update(float dt) override;

    void StartDrag(Math::SVector3 target);
    void StopDrag();
    void Restore();

    void SetDragSoundEnabled(bool on) { m_dragSoundEnabled = on; }
    bool IsDragSoundPlaying() const { return m_dragSoundPlaying; }
    void SetKeepBodySettings(bool on) { m_keepBodySettings = on; }
    void SetReturnFactor(float factor) { m_returnFactor = factor; }
    // Settings an entity class fixes in code (the level block may set them too).
    void SetWeight(float weight) { m_weight = weight == 0.0f ? 0.0f : std::fmax(weight, kMinWeight); }
    void SetAxisBlocks(bool blockX, bool blockY)
    {
        m_blockX = blockX;
        m_blockY = blockY;
    }
    bool IsAxisBlockedX() const { return m_blockX; }
    bool IsAxisBlockedY() const { return m_blockY; }
    void SetOrigin(Math::SVector3 origin) { m_origin = origin; }
    float GetWeight() const { return m_weight; }
    float GetReturnSpeed() const { return m_returnSpeed; }
    bool UsesLimits() const { return m_useLimits; }
    const Math::SVector3& GetOrigin() const { return m_origin; }
    const Math::SVector3& GetDragTo() const { return m_dragTo; }
    const Math::SVector3& GetReturnStart() const { return m_returnStart; }
    // Distance of the last return that reached the origin.
    float GetLastReturnLength() const { return m_lastReturnLength; }

    static const char* GetStateName(int32_t state);

  private:
    void BeginReturn();
    void TakeOverBody();
    void GiveBackBody();
    void UpdateDragSound();
    void SetDragSound(bool on);
    void UpdateDragged(float dt);
    void UpdateReturning(float dt);
    void FinishReturn();

    Math::SVector3 m_restorePosition;
    bool m_initiallyEnabled = true;
    Math::SVector3 m_previous;
    float m_maxDistance = 2.0f;
    bool m_returnToOrigin = false;
    float m_waitBeforeReturn = 0;
    float m_returnSpeed = 1.0f;
    float m_returnFactor = 1.0f;
    float m_weight = 0;
    float m_returnTimer = 0;
    Math::SVector3 m_dragTo;
    Math::SVector3 m_origin;
    std::string m_returnEndEvent;
    Math::SVector3 m_returnStart;
    float m_returnEventMinLength = 0;
    float m_lastReturnLength = 0;
    bool m_shakeOnReturn = false;
    bool m_restoreOnDeath = false;
    bool m_useLimits = false, m_blockX = false, m_blockY = false;
    Math::SVector3 m_dragMin, m_dragMax;
    int32_t m_impactSound = -1, m_dragSound = -1;
    Audio::CSoundEmitter* m_dragEmitter = nullptr;
    bool m_dragSoundEnabled = false;
    bool m_dragSoundPlaying = false;
    bool m_keepBodySettings = false;
    bool m_bodyTaken = false;
    bool m_savedLimitXOn = false, m_savedLimitYOn = false;
    float m_savedLimitX = 0, m_savedLimitY = 0;
};

IComponent* MakeComponentArrastrable(CEntity* owner);
