#pragma once
// CCorvane: the heroine (type 2, level name "Corvane"). A capsule body held
// to the play plane that carries its own vertical force instead of the
// physics world's gravity: she walks, jumps, flaps up to eight times before
// she lands (weak ones after the fifth), glides while her fatigue lasts, is
// pushed by wind areas and blowers, is seized by mines and shakes them off,
// takes damage with two seconds of protection, dies and comes back at her
// last checkpoint.
//
// Contract:
// - The player controller gives the orders (SetDesiredMovement, Jump,
//   SetGlide, Evade); level sequences take her over between
//   BeginSequenceControl and EndSequenceControl (no damage, glide requests
//   ignored) and may step her themselves while the world is frozen.
// - Without a physics component (she was never created) she does nothing.
// - Dying freezes the world's other entities; she goes on updating (the
//   world steps its player character while frozen when it asks to), and
//   1.5 s later "CORVANE_DEATH" is broadcast once. Restart brings her back.
// - Every placement that is not the body moving her (restart, checkpoints,
//   scenes) moves the body along and clears its velocities.
// - Damage below kKillDamage is ignored while she is protected; kill damage
//   always applies. A power-up is collected once, and treasures are counted
//   from a bit mask, so a treasure never counts twice.
// - Other entities (holders, blowers, power-ups) are kept by id.
// - Missing sounds, effects or models leave her silent or unseen, never
//   failing.
// Main thread only.

#include "engine/anim/AnimEventListener.h"
#include "game/entities/Entity.h"
#include "game/player/SoundSet.h"
#include "game/world/GameHooks.h"

#include <cstdint>
#include <string>
#include <vector>

class CComponentPhysic;
class CGameParticleInstance;

class CCorvane final : public CEntity, public Engine::IAnimEventListener, public ICheckpointOwner
{
  public:
    enum ECorvaneState : int32_t
    {
        CORVANE_NONE = 0,
        CORVANE_DEFAULT = 1,
        CORVANE_FLAPPING = 2,
        CORVANE_FLY = 3,
        CORVANE_FALLING = 4,
        CORVANE_ATTACKING = 5,
        CORVANE_IMPACTO_DAMAGE = 6,
        CORVANE_IMPACTO_SUELO = 7,
        CORVANE_IMPACTO_SATIRO = 8,
        CORVANE_HERIDO_ARENAS = 9,
        CORVANE_RECIBIR_PODER = 10,
        CORVANE_ANIMFINAL = 11,
        CORVANE_EVASION = 12, // printed without a name
        CORVANE_DYING = 13,
        CORVANE_DEATH = 14
    };
    enum EGrabSlotState : int32_t
    {
        GRAB_FREE = 0,
        GRAB_RESERVED = 1,
        GRAB_HOLDING = 2
    };

    static constexpr int32_t kMaxHealth = 4;
    static constexpr int32_t kHealthCap = 5;
    static constexpr int32_t kKillDamage = 100;
    static constexpr int32_t kMaxFlaps = 8;
    static constexpr int32_t kFullFlaps = 5;
    static constexpr float kFatigueFull = 100.0f;
    static constexpr float kGlideDrain = 32.0f;
    static constexpr float kRunSpeed = 7.25f;
    static constexpr float kProtectionTime = 2.0f;
    static constexpr float kDeathTime = 1.5f;
    static constexpr float kFocusHeight = 1.1f;
    static constexpr float kBodyRadius = 0.5f;
    static constexpr float kBodyHeight = 1.0f;
    static constexpr float kTouchRadius = 0.85f;
    static constexpr float kFlapTime = 0.1f;
    static constexpr int32_t kGrabSlotCount = 3;

    CCorvane();
    ~CCorvane() override;

    // CEntity.
    bool Init(CWorld* world) override;
    void Release() override;
    void Create() override;
    void ReadKeys(const CDefBlock& node) override;
    void Update(float dt) override;
    int32_t GetType() const override;
    void GetFocusPoint(SVector3& out, const SVector3* override) const override;
    void MoveTo(SVector3 position) override;
    void SetPosition(SVector3 position, bool alsoPrevious) override;
    void GetBounds(SVector3& halfExtents, SVector3& centre, bool animated, bool scaled) override;
    void GetSize(SVector3& out) const override;
    bool OnWorldEvent(const SWorldEvent& event) override;
    void OnSandVolume() override;
    void OnDamageVolume(int32_t volumeId) override;
    void OnDeathVolume() override;
    void OnWind(bool inWind) override;
    void DebugPrint(std::string& text) override;
    bool UpdatesWhileFrozen() const override;

    // IAnimEventListener: footsteps.
    void OnAnimEvent(const Engine::AnimEvent& event) override;
    // ICheckpointOwner.
    void SetCheckpoint(const SVector3& point) override;

    // Orders.
    void Jump();
    void SetGlide(bool on);
    void SetDesiredMovement(float movement);
    void Evade();
    void TakeDamage(int32_t amount, bool react, CEntity* source);
    void Push(float strength, SVector3 direction, bool keepImpulse);
    void Restart();
    void ReceivePower();
    void PlayFinalAnimation();
    bool IsInControl() const;
    void BeginSequenceControl();
    void EndSequenceControl();
    bool IsUnderSequenceControl() const { return m_sequenceControl; }

    // Grab slots (mines that seize her).
    int32_t GetFreeGrabSlotCount() const;
    int32_t ReserveGrabSlot(int32_t holderId);
    bool HoldGrabSlot(int32_t index, int32_t holderId);
    SVector3 GetGrabSlotOffset(int32_t index) const;
    void FreeGrabSlot(int32_t index);
    void ReleaseAllGrabs();
    int32_t GetHolderCount() const;
    int32_t GetGrabSlotState(int32_t index) const;

    // The blower carrying her: its id and the node of its path she is at.
    void SetWindRide(int32_t blowerId, int32_t node);
    void ClearWindRide();
    int32_t GetWindRideId() const { return m_windRideId; }
    int32_t GetLastWindNode() const { return m_lastWindNode; }
    bool IsInBlowerWind() const { return m_inBlowerWind; }

    // What the controller, the HUD and the diagnostics read.
    int32_t GetCorvaneState() const { return m_corvaneState; }
    float GetStateTimer() const { return m_stateTimer; }
    static const char* GetCorvaneStateName(int32_t state);
    int32_t GetFlaps() const { return m_flaps; }
    float GetFatigue() const { return m_fatigue; }
    int32_t GetTreasures() const;
    uint32_t GetTreasureMask() const { return m_treasureMask; }
    bool IsProtected() const { return m_damageReceived; }
    float GetDamageTimer() const { return m_damageTimer; }
    bool IsGlideRequested() const { return m_glideRequested; }
    bool IsGliding() const { return m_gliding; }
    float GetDesiredMovement() const { return m_desiredMovement; }
    float GetFlyForceY() const { return m_flyForceY; }
    float GetJumpTimer() const { return m_jumpTimer; }
    float GetFallStartY() const { return m_fallStartY; }
    const SVector3& GetRespawnPosition() const { return m_respawnPosition; }
    // The last animation node asked of her graph ("" before any).
    const std::string& GetAnimation() const { return m_animation; }
    bool IsFacingRight() const { return m_facingRight; }
    CComponentPhysic* GetPhysic() const;

  private:
    struct SGrabSlot
    {
        int32_t state = GRAB_FREE;
        int32_t holderId = 0;
        SVector3 offset;
    };
    struct STouchScratch;

    void SetCorvaneState(int32_t state);
    void Anim(const char* node, bool unlessCurrent = true);
    bool IsAnimPlaying(const char* node) const;
    bool PushingWall() const;
    bool TouchesSide(int side) const;
    void LoadSounds();
    void CreateEffects();
    void ReleaseEffects();
    void PlaceBody(SVector3 position);

    // The step, one part each.
    void UpdateDying(float dt);
    void UpdateLanding(bool onFloor);
    void UpdateState(float dt, bool onFloor);
    void UpdateDefault(bool onFloor);
    void UpdateFlapping(float dt, bool onFloor);
    void UpdateFly(float dt, bool onFloor);
    void UpdateFalling(bool onFloor);
    void UpdateDash(float dt, bool onFloor);
    void UpdateRecovery(float dt, float start, float end, float time);
    void UpdateEffects(float dt);
    void UpdateForces(float dt, bool onFloor);
    void UpdateHorizontal(float dt, bool onFloor);
    void UpdateBody(bool onFloor);
    void UpdateFacing();
    void UpdateProtection(float dt);
    void UpdateHeld(float dt);
    void UpdateCrushing();
    void UpdateWindRide();
    void UpdateTouches();
    void UpdateListener();
    void FindWindArea();
    void PickUp(CEntity& powerUp);
    void Burn();

    int32_t m_corvaneState = CORVANE_DEFAULT;
    float m_stateTimer = 0;
    float m_jumpTimer = 0;
    float m_timeBetweenFlaps = 0;
    float m_flapTimer = 0;
    float m_flapStartY = 0;
    bool m_flapFallingFast = false;
    int32_t m_flaps = 0;
    float m_fatigue = kFatigueFull;
    uint32_t m_treasureMask = 0;
    int32_t m_otherTreasures = 0; // treasures without a numbered bit
    bool m_damageReceived = false;
    float m_damageTimer = 0;
    float m_desiredMovement = 0;
    float m_jumpXSpeed = 0;
    float m_flyForceY = 0;
    bool m_glideRequested = false;
    bool m_gliding = false;
    float m_glideTimer = 0;
    float m_fallStartY = 0;
    bool m_facingRight = true;
    SVector3 m_respawnPosition;
    int32_t m_windRideId = 0;
    int32_t m_lastWindNode = 0;
    bool m_inBlowerWind = false;
    float m_windFlapTimer = 0;
    int32_t m_windAreaId = 0;      // the wind area holding her this step (0 none)
    int32_t m_jumpWindAreaId = 0;  // the one that held her at her last flap
    SVector3 m_windDirection;
    SGrabSlot m_grabSlots[kGrabSlotCount];
    float m_grabTimer = 0;
    bool m_sequenceControl = false;
    bool m_wasOnFloor = false;
    bool m_jumpedThisStep = false;
    float m_dashTimer = 0;
    float m_flightTrailTimer = 0;
    float m_burnTimer = 0;
    SVector3 m_shownForce;
    std::string m_animation;
    bool m_followingBody = false;
    double m_lastDeathStep = -1;
    bool m_deathAnnounced = false;
    std::vector<int32_t> m_collected; // power-ups already picked up, by id

    CSoundSet m_sounds;
    int32_t m_sndEvasion = -1, m_sndHurt = -1, m_sndHop = -1, m_sndDeath = -1, m_sndStep = -1, m_sndFlap = -1;
    int32_t m_sndGlide = -1, m_sndDash = -1, m_sndSandBurn = -1, m_sndTreasure = -1, m_sndHealth = -1, m_sndHit = -1;
    int32_t m_sndPower = -1;
    Audio::CSoundEmitter* m_glideLoop = nullptr;
    bool m_glideLoopPlaying = false;

    CGameParticleInstance* m_flightTrail = nullptr;
    CGameParticleInstance* m_burnEffect = nullptr;
    CGameParticleInstance* m_glideTrails[2] = {nullptr, nullptr};
    CGameParticleInstance* m_shootTrail = nullptr;
    int32_t m_bodyModel = -1;    // index of Models/Vael.mdl among the models
    int32_t m_evasionModel = -1; // index of the evasion model
};

CEntity* MakeCorvane(int32_t typeId);
