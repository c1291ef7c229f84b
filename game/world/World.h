#pragma once
// CWorld: the running level. It owns the level's entities (through the entity
// factory), its static meshes and lights, its collision volumes and camera
// volumes; loads a level file one step per frame; advances the simulation at
// a fixed step; keeps the set of active entities around the centre of play;
// and distributes world events.
//
// Contract:
// - Init, then Load and LoadStep once per frame while IsLoading, then Update
//   at the fixed step. Shutdown releases everything (the destructor runs it).
// - Entities are kept in load order; after a load the player character (the
//   entity named "Corvane" of the heroine's type) is first.
// - Only active READY entities are updated. The active set is recomputed at
//   most once a second: everything within sqrt(R^2 + 1600) of the centre (R
//   the entity's own stream radius), always-active entities, and whole world
//   groups of any of them.
// - Loops over entities and receivers stay valid whatever the callees do:
//   the update visits the active entities counted at its start (a spawned
//   entity updates from the next step), a broadcast goes to the receivers
//   registered when it began (one removed meanwhile is skipped).
// - An entity marked for deletion leaves both lists at the end of the step,
//   after every receiver saw "REM_ENTITY" with its id; RemoveEntity announces
//   it the same way.
// - While the entities are frozen only a player character that asks for it
//   (UpdatesWhileFrozen) is stepped; scenes step the others they need.
// - The physics world steps once per fixed step, after the entities.
// Main thread only.

#include "core/defblock/DefBlock.h"
#include "core/math/Vector.h"
#include "core/refcount/RefPtr.h"
#include "game/world/GameHooks.h"
#include "game/world/LevelData.h"
#include "game/world/LevelDiagnostics.h"
#include "game/world/WorldEvent.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class CCamera;
class CModelInstance;
class ILight;
} // namespace Engine
class CEntity;
class CEntityFactory;
namespace Physics
{
class CPhysicsWorld;
class CCollisionVolumeManager;
} // namespace Physics

class CWorld
{
  public:
    static constexpr float kStreamRange2 = 1600.0f; // 40 units, squared
    static constexpr float kStreamPeriod = 1.0f;
    static constexpr uint32_t kBlocksPerStep = 40;
    static constexpr uint32_t kStaticLightingBatch = 10;
    static constexpr const char* kPlayerName = "Corvane";

    enum EDebugFlag
    {
        DEBUG_PHYSICS = 0,
        DEBUG_CAMERA = 1,
        DEBUG_STATISTICS = 2,
        DEBUG_LEVEL_INFO = 3,
        DEBUG_FLAG_COUNT = 4
    };

    // factory: the entity factory to create entities with; null uses the
    // process's one, or one of the world's own when none is installed.
    explicit CWorld(CEntityFactory* factory = nullptr);
    ~CWorld();
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // With the managers of the process's engine, or the given ones.
    bool Init();
    bool Init(const SWorldServices& services);
    void Shutdown();

    // Loading (one step per frame).
    bool Load(const char* path);
    // Loads a level held in memory; name stands for its path.
    bool LoadFromMemory(const char* name, const std::string& text);
    void LoadStep();
    // Receives what the loader skips or clamps (null: nobody listens).
    void SetLevelDiagnostics(ILevelDiagnostics* sink) { m_diagnostics = sink; }
    bool IsLoading() const { return m_loadStep != 0; }
    int32_t GetLoadStep() const { return m_loadStep; }
    const std::string& GetLevelName() const { return m_levelName; }

    // The fixed step.
    void Update(float dt);
    // Once per rendered frame: what the level draws besides its scene nodes
    // (the sequences' bars, message box and dialog line).
    void Draw();
    float GetLastStep() const { return m_lastStep; }
    // Seconds of simulation since Init.
    double GetTime() const { return m_time; }

    // Entities.
    void AddEntity(CEntity* entity, bool active);
    CEntity* SpawnEntity(int32_t typeId);
    void RemoveEntity(CEntity* entity);
    // Called by an entity marked for deletion: the end of the step removes it.
    void NoteMarkedEntity() { m_markedPending = true; }
    CEntity* FindEntity(const std::string& name, bool activeOnly) const;
    CEntity* FindEntityById(int32_t id) const;
    CEntity* GetPlayerCharacter() const { return m_player; }
    const std::vector<CEntity*>& GetEntities() const { return m_entities; }
    const std::vector<CEntity*>& GetActiveEntities() const { return m_active; }
    bool IsActive(const CEntity* entity) const;
    CEntityFactory* GetFactory() const { return m_factory; }

    IWorldSequences* GetSequences() const { return m_sequences.get(); }
    void SetGameHooks(const SGameHooks& hooks) { m_hooks = hooks; }
    const SGameHooks& GetGameHooks() const { return m_hooks; }

    // Events.
    void AddEventReceiver(IWorldEventReceiver* receiver);
    void RemoveEventReceiver(IWorldEventReceiver* receiver);
    void BroadcastEvent(const SWorldEvent& event);
    // Point-to-point: each named entity (first of its name, whole list) gets
    // the event in the order of the names; an empty list broadcasts.
    void SendEvent(const SWorldEvent& event, const std::vector<std::string>& targets);
    const std::vector<IWorldEventReceiver*>& GetEventReceivers() const { return m_receivers; }

    // The entity under a screen point (pixels) of the level camera: the first
    // active READY one its cursor mode accepts that, for a kind other than 0,
    // has an (enabled, when asked) component of that kind; null for none.
    CEntity* PickEntity(int32_t componentKind, bool requireEnabled, float x, float y);
    // The camera of the level (picking, camera volumes); null uses the
    // current camera.
    void SetCamera(Engine::CCamera* camera) { m_camera = camera; }
    Engine::CCamera* GetCamera() const { return m_camera; }

    void SetEntitiesFrozen(bool frozen) { m_frozen = frozen; }
    bool AreEntitiesFrozen() const { return m_frozen; }

    // Streaming.
    void SetStreamingEnabled(bool on) { m_streaming = on; }
    bool IsStreamingEnabled() const { return m_streaming; }
    void SetFixedStreamingCentre(bool on, Math::SVector3 centre = {});
    Math::SVector3 GetStreamingCentre() const;
    void RefreshActiveSet();

    // Scenery.
    Engine::CModelInstance* LoadStaticMesh(const char* path);
    const std::vector<TRefPtr<Engine::CModelInstance>>& GetStaticMeshes() const { return m_staticMeshes; }
    const std::vector<Engine::ILight*>& GetLevelLights() const { return m_lights; }
    const SLevelEnvironment& GetEnvironment() const { return m_environment; }
    const std::vector<SCameraVolume>& GetCameraVolumes() const { return m_cameraVolumes; }
    const SWorldServices& GetServices() const { return m_services; }

    // Collision volumes: level boxes and the boxes of entities (owner id).
    int32_t AddVolume(const Physics::SCollisionBox& box, int32_t ownerId, int32_t kind, bool ignoreDynamics);
    void RemoveVolume(int32_t id);
    const SVolumeRecord* GetVolume(int32_t id) const;
    void MoveVolume(int32_t id, Math::SVector3 centre);
    const std::vector<SVolumeRecord>& GetVolumes() const { return m_volumes; }

    // Physics: the world's bodies and collision volumes. The physics world
    // is built when a level starts loading (sized for its entities and
    // volumes), or on first use.
    Physics::CPhysicsWorld* GetPhysicsWorld();
    Physics::CCollisionVolumeManager* GetCollisionVolumes() { return GetPhysicsWorld() ? m_volumeManager.get() : nullptr; }

    // Diagnostics.
    void SetDebugFlag(int32_t flag, bool on);
    bool GetDebugFlag(int32_t flag) const;
    void WatchEntity(int32_t id);
    void UnwatchEntity(int32_t id);
    const std::vector<int32_t>& GetWatchedIds() const { return m_watched; }
    void DebugDraw();

  private:
    bool BeginLoad(const char* path);
    bool StartPhysics(int bodies, int volumes);
    void LoadEnvironment();
    void LoadLights();
    bool LoadSectionBlocks(const char* section, void (CWorld::*each)(const CDefBlock&));
    void LoadMesh(const CDefBlock& block);
    void LoadEntity(const CDefBlock& block);
    bool LoadStaticLightingBatch();
    void LoadVolumes();
    void LoadCameraVolumes();
    void FinishLoad();
    void RemoveMarkedEntities();
    void AnnounceRemoval(CEntity* entity);
    void EraseFromLists(CEntity* entity);
    bool InStreamRange(const CEntity* entity, Math::SVector3 centre) const;
    void ReleaseLevelFile();
    void Note(ELevelProblem kind, const std::string& path, const std::string& detail) const;
    void NoteClampedSize(const CDefBlock& block, const std::string& path, const char* key, float minimum) const;

    CEntityFactory* m_factory = nullptr;
    ILevelDiagnostics* m_diagnostics = nullptr;
    std::unique_ptr<CEntityFactory> m_ownFactory;
    std::unique_ptr<IWorldSequences> m_sequences;
    SGameHooks m_hooks;
    SWorldServices m_services;
    bool m_initialised = false;

    std::vector<CEntity*> m_entities;
    std::vector<CEntity*> m_active;
    std::vector<TRefPtr<Engine::CModelInstance>> m_staticMeshes;
    std::vector<Engine::ILight*> m_lights;
    CEntity* m_player = nullptr;
    std::vector<IWorldEventReceiver*> m_receivers;
    bool m_frozen = false;
    Engine::CCamera* m_camera = nullptr;
    bool m_markedPending = false;
    float m_lastStep = 0;
    double m_time = 0;
    bool m_streaming = true;
    float m_streamingTimer = 0;
    bool m_fixedCentreOn = false;
    Math::SVector3 m_fixedCentre;

    int32_t m_loadStep = 0;
    uint32_t m_loadIndex = 0;
    CDefBlock m_root;
    CDefBlock m_section;
    std::string m_levelName;
    SLevelEnvironment m_environment;
    std::vector<SCameraVolume> m_cameraVolumes;
    std::vector<SVolumeRecord> m_volumes;
    std::unique_ptr<Physics::CPhysicsWorld> m_physics;
    std::unique_ptr<Physics::CCollisionVolumeManager> m_volumeManager;

    std::vector<int32_t> m_watched;
    bool m_debug[DEBUG_FLAG_COUNT] = {};

    // Snapshots of the receiver list, one per nested broadcast, reused: steps
    // allocate nothing once warm. A receiver removed meanwhile is nulled out.
    std::vector<std::vector<IWorldEventReceiver*>> m_broadcasts;
    uint32_t m_broadcastDepth = 0;
    std::vector<CEntity*> m_oldActive;
    std::vector<int32_t> m_wokenGroups;
};
