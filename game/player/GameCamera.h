#pragma once
// CGameCamera: the level camera. It follows an entity from the front at a
// set distance with its own smoothing on each axis and a look-ahead in the
// direction of running, takes limits and a distance factor from the level's
// camera volumes, can look at a fixed point or be left alone (idle), and
// shakes.
//
// Contract:
// - The in-game mode owns it for the mode's whole life. Init makes the
//   engine camera (35 degree field of view) and loads the shake sound;
//   Release lets go of the camera, its nodes and the sound.
// - It works on one world at a time: Attach (world) before use, Detach
//   before the world is deleted. Detach may be called twice, and after the
//   world's Shutdown. Attaching makes it the world's engine camera and, when
//   the world's hooks name no camera, the camera entities and scenes drive;
//   detaching takes both back. It never keeps a pointer to a world it was detached
//   from, and it holds its target by entity id, so an entity deleted
//   meanwhile is simply no longer followed.
// - The camera volumes are the world's: once the attached world has loaded
//   a level, its volumes replace the camera's (limits reset first), and the
//   level's lens (field of view in degrees, near and far clip) is set on the
//   engine camera, or its own lens where the level gives none or a value
//   that cannot be one. AddCameraVolume adds a volume by hand; ResetLimits
//   puts the limits back to +-20000 and the distance factor to 1.
// - Every input is sanitised: a smoothing time at or below the step snaps
//   the axis onto its goal, a step of 0 (or a negative one) moves nothing,
//   reversed limits never flip, a target without a rigid body uses its own
//   velocity; nothing it computes can become NaN from them.
// - The camera looks along +Z from in front of the play plane, tilted
//   slightly downwards.
// Main thread only.

#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "core/refcount/RefPtr.h"
#include "game/world/GameHooks.h"
#include "game/world/LevelData.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace Engine
{
class CCamera;
class CEngine;
class CEngineNode;
class IDbgDraw;
} // namespace Engine
class CEntity;
class CWorld;

class CGameCamera final : public ILevelCamera
{
  public:
    enum EMode : int32_t
    {
        MODE_NONE = 0,
        MODE_IDLE = 1,   // not driven: whoever wants may place the camera
        MODE_FOLLOW = 2, // follows the target
        MODE_FIXED = 3   // looks at the fixed point
    };

    static constexpr float kFovDegrees = 35.0f;
    static constexpr float kLimit = 20000.0f;
    static constexpr float kLookAheadMax = 3.0f;
    static constexpr float kLookAheadRate = 4.0f; // units per second
    // The downward tilt of the view, in radians.
    static constexpr float kTilt = 0.17f;
    static constexpr float kBlendPull = 0.3f;
    static constexpr float kFollowNodeRate = 1.0f / 15.0f;
    static constexpr float kVolumeTolerance = 0.00001f;
    static constexpr float kDefaultDistance = 20.0f;
    static constexpr const char* kShakeSound = "Sounds/shake.snd";

    explicit CGameCamera(CWorld* world = nullptr);
    ~CGameCamera() override;
    CGameCamera(const CGameCamera&) = delete;
    CGameCamera& operator=(const CGameCamera&) = delete;

    // With the process's engine, or the given one (null: a camera that only
    // computes, for tools and tests).
    bool Init();
    bool Init(Engine::CEngine* engine);
    void Release();

    void Attach(CWorld* world);
    void Detach();
    CWorld* GetWorld() const { return m_world; }

    void Update(float dt);
    // Once per rendered frame: the engine camera becomes the current one,
    // where the last update put it.
    void Activate();

    // What to follow; null follows nothing (the origin is looked at).
    void SetTarget(CEntity* target);
    CEntity* GetTarget() const;
    void SetFollowMode() override { m_mode = MODE_FOLLOW; }
    void SetFixedMode(const Math::SVector3& point) override;
    void SetIdleMode() { m_mode = MODE_IDLE; }
    int32_t GetMode() const { return m_mode; }
    const Math::SVector3& GetFixedPoint() const { return m_fixedPoint; }

    void SetSmoothing(const Math::SVector3& smoothing) override { m_smoothing = smoothing; }
    const Math::SVector3& GetSmoothing() const override { return m_smoothing; }
    void SetBaseDistance(float distance) override { m_baseDistance = distance; }
    float GetBaseDistance() const override { return m_baseDistance; }
    float GetDistanceMultiplier() const { return m_distanceMultiplier; }
    void SetVolumesEnabled(bool on) override { m_volumesEnabled = on; }
    bool AreVolumesEnabled() const { return m_volumesEnabled; }
    void SetMinX(float value) override { m_min.x = value; }
    void SetMinY(float value) override { m_min.y = value; }
    void SetMaxX(float value) override { m_max.x = value; }
    void SetMaxY(float value) { m_max.y = value; }
    Math::SVector2 GetMinLimits() const { return m_min; }
    Math::SVector2 GetMaxLimits() const { return m_max; }
    // Holds the camera's X at the value while on.
    void SetXLock(bool on, float x = 0.0f)
    {
        m_xLock = on;
        m_lockedX = x;
    }
    // Pulls the followed point part of the way towards the point while on.
    void SetBlend(bool on, const Math::SVector3& point = {})
    {
        m_blend = on;
        m_blendPoint = point;
    }

    // With on: straight onto the goal (a level start, a restart); with off:
    // only the look-ahead is forgotten.
    void Snap(bool on);

    void AddCameraVolume(const SCameraVolume& volume) { m_volumes.push_back(volume); }
    void ResetLimits();
    const std::vector<SCameraVolume>& GetCameraVolumes() const { return m_volumes; }

    // length seconds; amount is the angle (radians) at one unit from the
    // centre; frequency in Hz. centre null: the target's focus point.
    void Shake(float length, float amount, float frequency, const Math::SVector3* centre, bool sound) override;
    bool IsShaking() const { return m_shake.active; }
    // The roll the shake adds this frame (radians).
    float GetShakeAngle() const { return m_shake.angle; }

    void SetFollowNodesEnabled(bool on) { m_followNodeEnabled = on; }
    // A bare node that trails the camera (effects may hang from it); null
    // before Init.
    Engine::CEngineNode* GetFollowNode() const { return m_followNode.Get(); }
    void SetMarkerNode(Engine::CEngineNode* node);

    void DebugDraw();
    void DebugDraw(Engine::IDbgDraw* draw);

    // Where the camera wants to be and what it looks at. Both advance the
    // look-ahead by dt, as the update does.
    Math::SVector3 GetLookPoint(float dt);
    Math::SVector3 GetGoal(float dt);

    Engine::CCamera* GetCamera() const { return m_camera.Get(); }
    const Math::SVector3& GetPosition() const { return m_position; }
    const Math::SQuat& GetRotation() const { return m_rotation; }
    void SetPosition(const Math::SVector3& position);
    float GetLookAhead() const { return m_lookAhead; }
    // The rotation of the camera when it is not shaking.
    static Math::SQuat TiltRotation();

  private:
    struct SShake
    {
        bool active = false;
        float clock = 0;
        float length = 0;
        float amplitude = 0;
        float frequency = 0;
        float angle = 0;
        Math::SQuat rotationBefore;
    };

    CEntity* ResolveTarget() const;
    Math::SVector3 TargetVelocity(const CEntity& target) const;
    Math::SVector3 BasePoint() const;
    void ApplyVolumes(const Math::SVector3& point);
    void TakeWorldLevel();
    void ApplyLens(const SLevelEnvironment& environment);
    Math::SVector3 ClampToLimits(Math::SVector3 p) const;
    void UpdateShake(float dt);
    void PlaceCamera();
    void ReleaseShakeSound();

    TRefPtr<Engine::CCamera> m_camera;
    int32_t m_targetId = 0;
    Math::SVector3 m_fixedPoint;
    int32_t m_mode = MODE_NONE;
    float m_lookAhead = 0;
    Math::SVector2 m_min = {-kLimit, -kLimit};
    Math::SVector2 m_max = {kLimit, kLimit};
    float m_baseDistance = kDefaultDistance;
    float m_distanceMultiplier = 1.0f;
    CWorld* m_world = nullptr;
    std::vector<SCameraVolume> m_volumes;
    // The world's level as last taken, to notice a level that loaded since.
    std::vector<SCameraVolume> m_takenVolumes;
    std::string m_takenLevel;
    bool m_levelTaken = false;
    float m_ownNear = 0, m_ownFar = 0;
    Math::SVector3 m_followNodeOffset = {0, 15, -27};
    bool m_followNodeEnabled = true;
    bool m_xLock = false;
    float m_lockedX = 0;
    bool m_volumesEnabled = true;
    SShake m_shake;
    int32_t m_shakeSound = -1;
    TRefPtr<Engine::CEngineNode> m_followNode;
    TRefPtr<Engine::CEngineNode> m_markerNode;
    Math::SVector3 m_smoothing = {0.15f, 0.5f, 0.35f};
    bool m_blend = false;
    Math::SVector3 m_blendPoint;

    Math::SVector3 m_position;
    Math::SQuat m_rotation;
    Math::SVector3 m_lastGoal, m_lastLookPoint;
    std::minstd_rand m_random{0x5eed};
};
