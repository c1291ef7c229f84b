#pragma once
// CEntity: the base of every game object placed in a level or spawned at run
// time. It carries what all of them share: name and id, a transform with its
// initial values, a kinematic motion model for entities without a rigid body,
// model instances (each with an optional animation graph), attached particle
// systems and point lights, an optional collision volume, components, a
// state, health and damage, and the common level keys.
//
// Contract:
// - The factory creates it (state NULL) and owns it; Init (world) makes it
//   READY; ReadKeys (a level block) or Create (a spawn) follow. The world
//   updates it while it is active and READY.
// - It owns its components, model and graph instances, particle instances
//   and lights and lets them go in Release, which the destructor runs (as
//   the base's Release: a class that overrides Release lets go of its own
//   parts in its own destructor as well).
// - Other entities are referred to by id, never by pointer: an entity may be
//   deleted between two steps (the world announces it with "REM_ENTITY").
// - Failures are results: a model that cannot be loaded is replaced by
//   Models/Error.mdl, a graph that cannot be loaded leaves the model without
//   one, a particle system or light that cannot be made is not added.
// Main thread only.

#include "core/math/Bounds.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "core/refcount/RefPtr.h"
#include "engine/device/Color.h"
#include "game/world/WorldEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
class CModelInstance;
class CAnimGraphInstance;
class CPointLight;
} // namespace Engine
class CWorld;
class CDefBlock;
class IComponent;
class CGameParticleInstance;

using Math::SQuat;
using Math::SVector3;

enum EEntityState : int32_t
{
    ENTITY_STATE_NULL = 0,
    ENTITY_STATE_READY = 1,
    ENTITY_STATE_DISABLED = 2,
    ENTITY_STATE_MARKED_FOR_DELETE = 3
};

// How PickEntity tests an entity.
enum ECursorMode : int32_t
{
    CURSOR_VOLUME_OR_BODY = 0,
    CURSOR_NEAR_POINT = 2,
    CURSOR_NEVER = 3,
    CURSOR_OWN_PLANE = 4
};

class CEntity : public IWorldEventReceiver
{
  public:
    struct SModelEntry
    {
        TRefPtr<Engine::CModelInstance> instance;
        TRefPtr<Engine::CAnimGraphInstance> graph;
        SVector3 offset;
        SQuat rotation;
        SVector3 scale = {1, 1, 1};
        bool visible = true;
        bool follows = true;
        bool excludedFromBounds = false;
    };
    struct SParticleEntry
    {
        CGameParticleInstance* instance = nullptr;
        SVector3 offset;
        bool follows = true;
    };
    struct SLightEntry
    {
        Engine::CPointLight* light = nullptr;
        bool oscillates = false;
        SVector3 offset;
        float phase = 0;
        SVector3 secondOffset;
    };
    // A model's place relative to its entity.
    struct SLocalPlacement
    {
        SVector3 offset;
        SQuat rotation;
        SVector3 scale = {1, 1, 1};
    };

    static constexpr const char* kErrorModel = "Models/Error.mdl";
    // Smallest radius and scale component a level may set: sizes of zero or
    // below would make bounds, volumes and hit tests degenerate.
    static constexpr float kMinSize = 0.001f;

    CEntity();
    ~CEntity() override;
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;

    // Virtual operations, in the order of the base's table.
    bool OnWorldEvent(const SWorldEvent& event) override;
    virtual bool Init(CWorld* world);
    virtual void Release();
    virtual void OnLevelLoaded() {}
    virtual void Update(float dt);
    virtual void DebugDraw();
    virtual void DebugPrint(std::string& text);
    virtual void UpdateModels(float dt, void* context);
    virtual void UpdateVisuals(float dt) { UpdateModels(dt, nullptr); }
    virtual void Reset();
    virtual void Create() {}
    virtual void ReadKeys(const CDefBlock& node);
    virtual int32_t GetType() const { return 1; }
    virtual void SetVolume(SVector3 size);
    virtual void CalcVolume();
    virtual void CreateDeathVolume();
    virtual void RemoveVolume();
    virtual void GetBounds(SVector3& halfExtents, SVector3& centre, bool animated, bool scaled);
    virtual void OnTouchedByPlayer(CEntity* character) { (void)character; }
    virtual void OnHit(int32_t kind) { (void)kind; }
    virtual bool OnPlayerClose(CEntity* character)
    {
        (void)character;
        return false;
    }
    virtual void OnContact(CEntity* other) { (void)other; }
    virtual void OnSandVolume() {}
    virtual void OnDeathVolume() {}
    virtual void OnDamageVolume(int32_t volumeId) { (void)volumeId; }
    virtual void OnWind(bool inWind) { (void)inWind; }
    virtual bool IsShootTarget() const { return false; }
    virtual bool CanPlayerInteract() const { return m_canPlayerInteract; }
    virtual bool DrainsDragEnergy() const { return false; }
    virtual float GetDragEnergyRate() const { return 0; }
    virtual void PlayAnim(const char* node, bool unlessCurrent, float blend = -1.0f);
    virtual void SetRadius(float radius);
    virtual void SetHealth(int32_t health) { m_health = health; }
    virtual void SetRotation(const SQuat& rotation, bool alsoPrevious);
    virtual void SetPosition(SVector3 position, bool alsoPrevious);
    virtual void GetFocusPoint(SVector3& out, const SVector3* override) const;
    virtual void MoveTo(SVector3 position) { SetPosition(position, false); }
    virtual void SetDirection(SVector3 direction) { m_direction = direction; }
    virtual bool DragsByCentre() const { return false; }
    // State changes go through here: the world learns of marked entities so.
    virtual void SetState(int32_t state);
    virtual void ReservedHook(int32_t) {}
    virtual void GetSize(SVector3& out) const;
    virtual void Activate();
    virtual void Deactivate();
    virtual bool CanHurtPlayer() const { return true; }
    virtual void OnGrabbed() {}
    virtual void OnReleased() {}
    virtual bool HitTest(SVector3 point, float tolerance) const;
    virtual float GetPickRadius() const { return 50.0f; }
    // An entity that must go on while the world's entities are frozen (the
    // heroine's death runs its course while everything else stands still).
    virtual bool UpdatesWhileFrozen() const { return false; }

    // Models.
    Engine::CModelInstance* AddModel(const char* path, bool placeNow, const SLocalPlacement& local,
                                     bool forceGraph);
    void ReleaseModels();
    void SetModelsVisible(bool visible);
    void SetModelsFresnel(bool on);
    void SetModelsColour(const Engine::SColor& colour);
    void ResetModelsColour();
    void SetScale(SVector3 scale);
    const std::vector<SModelEntry>& GetModels() const { return m_models; }

    // Particles and lights.
    bool AddParticles(const char* path, SVector3 offset, bool follows);
    bool AddParticleInstance(CGameParticleInstance* instance, SVector3 offset, bool follows);
    void ReleaseParticles();
    bool AddLight(float radius, float multiplier, const Engine::SColor& colour, bool oscillates, SVector3 offset);
    void ReleaseLights();
    const std::vector<SLightEntry>& GetLights() const { return m_lights; }

    // Components.
    IComponent* GetComponent(int32_t kind) const;
    IComponent* AddComponent(int32_t kind);
    void RemoveComponent(int32_t kind);
    const std::vector<IComponent*>& GetComponents() const { return m_components; }

    void ListenToWorldEvents();
    bool IsListening() const { return m_listening; }
    const char* GetStateName() const;
    static const char* GetStateName(int32_t state);
    bool IsReady() const { return m_state == ENTITY_STATE_READY; }
    // True when the line between the points is clear: a closest-hit ray that
    // ignores this entity's body and the player character's meets nothing.
    bool RayTestNotMeNotPlayer(SVector3 from, SVector3 to);
    void SetCheckCollisions(bool on, bool useDepth)
    {
        m_checkCollisions = on;
        m_contactRaysUseDepth = useDepth;
    }

    // Identity and placement.
    void SetId(int32_t id) { m_id = id; }
    int32_t GetId() const { return m_id; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    int32_t GetState() const { return m_state; }
    CWorld* GetWorld() const { return m_world; }
    const SVector3& GetPosition() const { return m_position; }
    const SVector3& GetPreviousPosition() const { return m_previousPosition; }
    const SVector3& GetInitialPosition() const { return m_initialPosition; }
    const SQuat& GetRotation() const { return m_rotation; }
    const SQuat& GetInitialRotation() const { return m_initialRotation; }
    const SVector3& GetScale() const { return m_scale; }
    float GetRadius() const { return m_radius; }
    float GetYaw() const { return m_yaw; }
    int32_t GetWorldGroup() const { return m_worldGroup; }
    void SetWorldGroup(int32_t group) { m_worldGroup = group; }
    float GetStreamRadius() const { return m_streamRadius; }
    void SetStreamRadius(float radius) { m_streamRadius = radius; }
    bool IsAlwaysActive() const { return m_alwaysActive; }
    void SetAlwaysActive(bool on) { m_alwaysActive = on; }
    int32_t GetHealth() const { return m_health; }
    int32_t GetDamage() const { return m_damage; }
    int32_t GetCursorMode() const { return m_cursorMode; }
    void SetCursorMode(int32_t mode) { m_cursorMode = mode; }
    bool IsTouchable() const { return m_touchable; }
    bool IsHarmful() const { return m_harmful; }
    bool IsAnimated() const { return m_animated; }
    bool AreModelsHidden() const { return m_modelsHidden; }
    int32_t GetVolumeId() const { return m_volumeId; }
    const SVector3& GetDirection() const { return m_direction; }
    const SVector3& GetVelocity() const { return m_velocity; }
    void SetVelocity(SVector3 velocity) { m_velocity = velocity; }
    void AddImpulse(SVector3 impulse) { m_impulse = m_impulse + impulse; }
    void ClearImpulse() { m_impulse = {}; }
    const SVector3& GetImpulse() const { return m_impulse; }
    void SetFriction(float x, float y)
    {
        m_friction[0] = x;
        m_friction[1] = y;
    }
    bool UsesForces() const { return m_useForces; }
    void SetUseForces(bool on) { m_useForces = on; }
    bool IsOnFloor() const { return m_onFloor; }
    void SetOnFloor(bool on) { m_onFloor = on; }
    void SetHighlighted(bool on) { m_highlighted = on; }
    bool IsHighlighted() const { return m_highlighted; }
    int32_t GetHighlightState() const { return m_highlightState; }
    // Bookkeeping of the world's active-set refresh (which list the entity
    // was and is in); meaningless outside it.
    uint8_t GetStreamMarks() const { return m_streamMarks; }
    void SetStreamMarks(uint8_t marks) { m_streamMarks = marks; }
    // Starts a smooth turn to the yaw over time seconds.
    void TurnTo(float yaw, float time);

  protected:
    // The world announces "REM_ENTITY" for every entity it deletes; an
    // entity that keeps others by id drops them here.
    void SetModelsAddedColour(const Engine::SColor& colour);
    void ResetModelsAddedColour();
    void ReadModels(const CDefBlock& models);
    void ReadComponents(const CDefBlock& node);
    void UpdateKinematics(float dt);
    void UpdateTurn(float dt);
    void UpdateComponents(float dt);
    void UpdateContactRays();
    // The entity a ray met (0 for level geometry), or -1 for nothing.
    int32_t CastContactRay(SVector3 from, SVector3 to);
    void UpdateFade(float dt);
    void UpdateHighlight(float dt);
    void CreateBoxVolume(SVector3 size, SVector3 centre, int32_t kind);
    void PlaceModel(SModelEntry& entry);

    bool m_touchable = false;
    bool m_harmful = false;
    int32_t m_damage = 0;
    int32_t m_cursorMode = CURSOR_VOLUME_OR_BODY;
    std::vector<IComponent*> m_components;
    SVector3 m_initialPosition;
    SQuat m_initialRotation;
    SVector3 m_initialScale = {1, 1, 1};
    SVector3 m_contactTestPosition;
    SVector3 m_previousPosition;
    SVector3 m_position;
    int32_t m_id = 0;
    std::string m_name;
    float m_radius = 1.0f;
    int32_t m_worldGroup = 0;
    SQuat m_previousRotation;
    SQuat m_rotation;
    float m_yaw = 0;
    float m_targetYaw = 0;
    bool m_turning = false;
    float m_turnTime = 0;
    float m_streamRadius = 0;
    SVector3 m_scale = {1, 1, 1};
    std::string m_initialAnimation;
    bool m_initiallyDisabled = false;
    bool m_scaleParticles = false, m_rotateParticles = false;
    SVector3 m_direction = {1, 0, 0};
    SVector3 m_velocity;
    SVector3 m_impulse;
    SVector3 m_force;
    float m_friction[2] = {0.95f, 0.95f};
    bool m_useForces = false;
    bool m_checkCollisions = false;
    bool m_contactRaysUseDepth = false;
    bool m_onFloor = false;
    bool m_listening = false;
    bool m_modelsHidden = false;
    bool m_animated = false;
    bool m_alwaysActive = false;
    int32_t m_state = ENTITY_STATE_NULL;
    int32_t m_health = 100;
    int32_t m_volumeId = 0;
    bool m_highlighted = false;
    bool m_canPlayerInteract = false;
    int32_t m_highlightState = 0;
    float m_highlightTimer = 0;
    float m_highlightIntensity = 0.15f;
    int32_t m_fadeState = 0;
    float m_fadeValue = 0, m_fadeSpeed = 0;
    std::vector<SModelEntry> m_models;
    std::vector<SParticleEntry> m_particles;
    std::vector<SLightEntry> m_lights;
    CWorld* m_world = nullptr;
    uint8_t m_streamMarks = 0;
};
