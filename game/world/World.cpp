/*
 * Runs a level's world. CWorld owns the list of all entities and its active subset, the physics
 * world with its collision volume manager, and the level's lights, static meshes, volume records,
 * camera volumes and optional scripted sequences. Each fixed step refreshes the active set when
 * streaming, advances volumes and sequences, updates the active entities, deletes those marked for
 * deletion and then steps physics. Entities are created and deleted through the entity factory,
 * and each removal is broadcast as a "REM_ENTITY" event while the entity still lives. Events reach
 * registered receivers through one snapshot per nesting depth, so a handler may broadcast,
 * register or unregister.
 */
#include "game/world/World.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/DbgDraw.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/scene/IDbgDraw.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightManager.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityFactory.h"
#include "physics/CollisionVolume.h"
#include "physics/CollisionVolumeManager.h"
#include "physics/IPhysicsDebugSink.h"
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace
{
// The physics debug drawing onto the engine's debug lines.
class CPhysicsDebugLines final : public Physics::IPhysicsDebugSink
{
  public:
    explicit CPhysicsDebugLines(Engine::IDbgDraw* draw) : m_draw(draw) {}
    void DrawLine(const Math::SVector3& from, const Math::SVector3& to, const Math::SVector3& color) override
    {
        m_draw->DrawLine3D(from, to, Engine::MakeColor(color.x, color.y, color.z, 1.0f));
    }
    // Physics text labels are dropped; only the lines reach the engine's debug drawing.
    void Draw3DText(const Math::SVector3&, const char*) override {}

  private:
    Engine::IDbgDraw* m_draw;
};
} // namespace

SWorldServices SWorldServices::FromEngine(Engine::CEngine* engine)
{
    SWorldServices services;
    // A null engine leaves every service null: static meshes then fail to load and the world's own
    // debug drawing is skipped, while the rest of the world still runs.
    if (!engine) return services;
    services.engine = engine;
    services.models = engine->GetModelManager();
    services.animGraphs = engine->GetAnimGraphManager();
    services.lights = engine->GetLightManager();
    services.dbgDraw = engine->GetDbgDraw();
    return services;
}

CWorld::CWorld(CEntityFactory* factory)
    : m_factory(factory), m_physics(std::make_unique<Physics::CPhysicsWorld>()),
      m_volumeManager(std::make_unique<Physics::CCollisionVolumeManager>())
{
    // The factory comes from the caller, else the global one, else one the world creates and owns
    // in m_ownFactory, so m_factory is set from here on.
    if (!m_factory) m_factory = CEntityFactory::Get();
    if (!m_factory)
    {
        m_ownFactory = std::make_unique<CEntityFactory>();
        m_factory = m_ownFactory.get();
    }
}

CWorld::~CWorld()
{
    // Shutdown also runs here, so destroying a world releases its level without a separate call.
    Shutdown();
}

bool CWorld::Init()
{
    return Init(SWorldServices::FromEngine(Engine::GetEngine()));
}

bool CWorld::Init(const SWorldServices& services)
{
    m_services = services;
    m_initialised = true;
    m_time = 0;
    // Sequences are made only when none exist: a second Init keeps the current ones, and a maker
    // installed after Init reaches this world only at its next Init.
    if (!m_sequences)
        if (WorldSequencesMaker make = GetWorldSequencesMaker())
        {
            m_sequences = make();
            // A sequence manager whose Init fails is dropped at once; the world still reports
            // success and runs without sequences.
            if (m_sequences && !m_sequences->Init(this)) m_sequences.reset();
        }
    return true;
}

namespace
{
// One maker for the whole process, read by every world in Init.
WorldSequencesMaker g_sequencesMaker = nullptr;
}

void SetWorldSequencesMaker(WorldSequencesMaker maker)
{
    g_sequencesMaker = maker;
}

WorldSequencesMaker GetWorldSequencesMaker()
{
    return g_sequencesMaker;
}

void CWorld::Draw()
{
    if (m_sequences) m_sequences->Draw();
}

void CWorld::Shutdown()
{
    m_watched.clear();
    // Every entity goes through the factory; the lists are emptied first so
    // that an entity's release never finds a half-deleted neighbour in them.
    std::vector<CEntity*> entities;
    entities.swap(m_entities);
    m_active.clear();
    m_player = nullptr;
    for (CEntity* entity : entities)
        m_factory->DeleteEntity(entity->GetId());
    m_receivers.clear();
    m_staticMeshes.clear();
    m_volumes.clear();
    // Volume bodies go before the physics world they were created in; the manager was tied to this
    // physics world in StartPhysics.
    m_volumeManager->Clear();
    m_physics->Shutdown();
    // Each light in m_lights is released once and the list emptied, so a later Shutdown releases
    // none of them again.
    for (Engine::ILight* light : m_lights)
        light->Release();
    m_lights.clear();
    m_cameraVolumes.clear();
    ReleaseLevelFile();
    m_loadStep = 0;
    if (m_sequences)
    {
        m_sequences->Release();
        m_sequences.reset();
    }
    // The hook pointers are not owned; clearing them leaves the next level to set its own.
    m_hooks = {};
    m_initialised = false;
}

// --- The fixed step ---------------------------------------------------------

void CWorld::Update(float dt)
{
    m_lastStep = dt;
    m_time += dt;
    if (m_streaming)
    {
        m_streamingTimer += dt;
        // An empty active list refreshes at once instead of waiting out kStreamPeriod; while
        // nothing is in range, that means a refresh every step.
        if (m_streamingTimer >= kStreamPeriod || m_active.empty())
        {
            RefreshActiveSet();
            m_streamingTimer = 0;
        }
    }
    // Volumes and sequences advance before the entities, and physics steps last, after the
    // entities have acted; both physics calls wait until StartPhysics has run.
    if (m_physics->IsInitialised()) m_volumeManager->Advance(dt);
    if (m_sequences) m_sequences->Update(dt);
    // While frozen, only a ready player that asks for it updates, and marked entities stay in the
    // lists until the freeze ends.
    if (!m_frozen)
    {
        // Entities spawned by an update join the active list behind the
        // counted ones: they update from the next step.
        const size_t count = m_active.size();
        // The second bound ends the walk early if an update removes entities and the list shrinks
        // below the counted size.
        for (size_t i = 0; i < count && i < m_active.size(); ++i)
        {
            CEntity* entity = m_active[i];
            // Entities in other states, marked ones included, stay in the list but are skipped.
            if (entity->GetState() == ENTITY_STATE_READY) entity->Update(dt);
        }
        RemoveMarkedEntities();
    }
    else if (m_player && m_player->GetState() == ENTITY_STATE_READY && m_player->UpdatesWhileFrozen())
        m_player->Update(dt);
    if (m_physics->IsInitialised()) m_physics->Step(dt);
}

bool CWorld::StartPhysics(int bodies, int volumes)
{
    // Physics starts once: later calls return true and their counts are ignored, so a
    // GetPhysicsWorld before the level's own StartPhysics starts it with zero counts.
    if (m_physics->IsInitialised()) return true;
    Physics::SPhysicsWorldCounts counts;
    counts.bodies = bodies;
    counts.volumes = volumes;
    if (!m_physics->Init(counts)) return false;
    // The volume manager is tied to the physics world only after it starts; until then Update
    // skips both.
    m_volumeManager->Init(m_physics.get());
    return true;
}

Physics::CPhysicsWorld* CWorld::GetPhysicsWorld()
{
    return StartPhysics(0, 0) ? m_physics.get() : nullptr;
}

void CWorld::RemoveMarkedEntities()
{
    // Nothing was marked since the last pass: no list needs a walk.
    if (!m_markedPending) return;
    m_markedPending = false;
    auto marked = [](const CEntity* e) { return e->GetState() == ENTITY_STATE_MARKED_FOR_DELETE; };
    // Marked entities leave the active list first, so no later update walk meets them.
    std::erase_if(m_active, marked);
    // Receivers of "REM_ENTITY" may mark further entities, anywhere in the
    // list: passes repeat until one deletes nobody. Each entity leaves both
    // lists before it is deleted.
    for (bool removed = true; removed;)
    {
        removed = false;
        for (size_t i = 0; i < m_entities.size();)
        {
            CEntity* entity = m_entities[i];
            if (!marked(entity))
            {
                ++i;
                continue;
            }
            const int32_t id = entity->GetId();
            // The event goes out while the entity still lives, so receivers can drop its id and
            // read it one last time.
            AnnounceRemoval(entity);
            removed = true;
            // A receiver may have removed it itself.
            if (m_factory->GetEntity(id) != entity) continue;
            // EraseFromLists takes it out of m_entities at index i, so i is kept and next points
            // at the entity that moved into that place.
            EraseFromLists(entity);
            m_factory->DeleteEntity(id);
        }
    }
}

void CWorld::AnnounceRemoval(CEntity* entity)
{
    SWorldEvent event;
    event.name = kEventRemEntity;
    event.senderId = entity->GetId();
    BroadcastEvent(event);
}

void CWorld::EraseFromLists(CEntity* entity)
{
    // The entity leaves every list, the watch list and the player pointer before the factory
    // deletes it, so the world keeps no pointer to it.
    std::erase(m_active, entity);
    std::erase(m_entities, entity);
    std::erase(m_watched, entity->GetId());
    if (m_player == entity) m_player = nullptr;
}

// --- Entities -----------------------------------------------------------------

void CWorld::AddEntity(CEntity* entity, bool active)
{
    if (!entity) return;
    m_entities.push_back(entity);
    if (active) m_active.push_back(entity);
}

CEntity* CWorld::SpawnEntity(int32_t typeId)
{
    // Init comes before Create, then the entity joins both lists as active; spawned during an
    // update walk, it sits behind the counted entities and first updates on the next step.
    CEntity* entity = m_factory->CreateEntity(typeId);
    if (!entity) return nullptr;
    entity->Init(this);
    entity->Create();
    AddEntity(entity, true);
    return entity;
}

void CWorld::RemoveEntity(CEntity* entity)
{
    // Pointers not in this world's list are ignored, so a second removal of the same entity does
    // nothing.
    if (!entity || std::find(m_entities.begin(), m_entities.end(), entity) == m_entities.end()) return;
    // Holders of its id drop it while it is still alive, as for the marked ones.
    const int32_t id = entity->GetId();
    AnnounceRemoval(entity);
    // A receiver of the announcement may already have removed it; then the factory no longer maps
    // the id to it and nothing more is done.
    if (m_factory->GetEntity(id) != entity) return;
    EraseFromLists(entity);
    m_factory->DeleteEntity(id);
}

CEntity* CWorld::FindEntity(const std::string& name, bool activeOnly) const
{
    // A linear search: with duplicate names the first in list order wins, and activeOnly searches
    // only the active subset.
    for (CEntity* entity : activeOnly ? m_active : m_entities)
        if (entity->GetName() == name) return entity;
    return nullptr;
}

CEntity* CWorld::FindEntityById(int32_t id) const
{
    for (CEntity* entity : m_entities)
        if (entity->GetId() == id) return entity;
    return nullptr;
}

bool CWorld::IsActive(const CEntity* entity) const
{
    return std::find(m_active.begin(), m_active.end(), entity) != m_active.end();
}

// --- Events ---------------------------------------------------------------------

void CWorld::AddEventReceiver(IWorldEventReceiver* receiver)
{
    // A null or already registered receiver is ignored, so each receiver hears an event once.
    if (!receiver || std::find(m_receivers.begin(), m_receivers.end(), receiver) != m_receivers.end()) return;
    m_receivers.push_back(receiver);
}

void CWorld::RemoveEventReceiver(IWorldEventReceiver* receiver)
{
    std::erase(m_receivers, receiver);
    // Every broadcast still running walks its own snapshot; putting null in place of the receiver
    // there makes those walks skip it.
    for (uint32_t depth = 0; depth < m_broadcastDepth; ++depth)
        std::replace(m_broadcasts[depth].begin(), m_broadcasts[depth].end(), receiver,
                     static_cast<IWorldEventReceiver*>(nullptr));
}

void CWorld::BroadcastEvent(const SWorldEvent& event)
{
    // The receivers registered now hear it, in registration order; one added
    // by a receiver hears the next event, one removed is skipped.
    if (m_broadcasts.size() <= m_broadcastDepth) m_broadcasts.resize(m_broadcastDepth + 1);
    // Each nesting level has its own snapshot, so a receiver that broadcasts again does not
    // overwrite the list its caller is walking.
    std::vector<IWorldEventReceiver*>& snapshot = m_broadcasts[m_broadcastDepth];
    snapshot.assign(m_receivers.begin(), m_receivers.end());
    const uint32_t depth = m_broadcastDepth++;
    // The loop indexes m_broadcasts afresh: a nested broadcast may resize m_broadcasts and move
    // its vectors, which the snapshot reference would not follow.
    for (size_t i = 0; i < m_broadcasts[depth].size(); ++i)
        if (IWorldEventReceiver* receiver = m_broadcasts[depth][i]) receiver->OnWorldEvent(event);
    --m_broadcastDepth;
}

void CWorld::SendEvent(const SWorldEvent& event, const std::vector<std::string>& targets)
{
    // No targets means everyone: the event goes to the registered receivers, not straight to the
    // entities.
    if (targets.empty())
    {
        BroadcastEvent(event);
        return;
    }
    for (const std::string& name : targets)
        if (CEntity* target = FindEntity(name, false)) target->OnWorldEvent(event);
}

// --- Streaming --------------------------------------------------------------------

void CWorld::SetFixedStreamingCentre(bool on, Math::SVector3 centre)
{
    m_fixedCentreOn = on;
    m_fixedCentre = centre;
}

Math::SVector3 CWorld::GetStreamingCentre() const
{
    // A fixed centre wins, then the player's position, then the origin.
    if (m_fixedCentreOn) return m_fixedCentre;
    if (m_player) return m_player->GetPosition();
    return {};
}

bool CWorld::InStreamRange(const CEntity* entity, Math::SVector3 centre) const
{
    Math::SVector3 d = entity->GetPosition() - centre;
    float r = entity->GetStreamRadius();
    // The squares add rather than the distances: with radius 10, an entity 30 away is in range
    // when 900 < 100 + kStreamRange2, that is when kStreamRange2 exceeds 800.
    return Dot(d, d) < r * r + kStreamRange2;
}

void CWorld::RefreshActiveSet()
{
    if (!m_streaming)
    {
        // Without streaming everything is active; nothing is woken or put to sleep.
        m_active = m_entities;
        return;
    }
    // Marks on the entities answer "was it active" and "is it active now"
    // without searching the lists: a refresh is linear in the entity count.
    constexpr uint8_t kWasActive = 1, kIsActive = 2;
    // The old active list is kept aside to mark who was active and, at the end, to find who must
    // sleep; it is emptied again before the refresh returns.
    m_oldActive.swap(m_active);
    m_active.clear();
    for (CEntity* entity : m_oldActive)
        entity->SetStreamMarks(kWasActive);
    auto join = [&](CEntity* entity)
    {
        // Activate runs only on entities that were not active before this refresh.
        if (!(entity->GetStreamMarks() & kWasActive)) entity->Activate();
        entity->SetStreamMarks(uint8_t(entity->GetStreamMarks() | kIsActive));
        m_active.push_back(entity);
    };
    auto isActive = [](const CEntity* e) { return (e->GetStreamMarks() & kIsActive) != 0; };

    std::vector<int32_t>& woken = m_wokenGroups;
    woken.clear();
    const Math::SVector3 centre = GetStreamingCentre();
    // Entities that an Activate spawns join the lists behind the counted
    // ones (spawned entities are active already): the walks stop at the count.
    const size_t count = m_entities.size();
    for (size_t i = 0; i < count; ++i)
    {
        CEntity* entity = m_entities[i];
        if (!entity->IsAlwaysActive() && !InStreamRange(entity, centre)) continue;
        join(entity);
        int32_t group = entity->GetWorldGroup();
        // Group 0 means no group; every other group of an entity in range is recorded once.
        if (group != 0 && std::find(woken.begin(), woken.end(), group) == woken.end()) woken.push_back(group);
    }
    // Whole world groups wake together. Every woken group is known after the
    // first pass, so one pass over the rest adds them all; it is repeated only
    // while a pass still adds somebody, which ends at the list's length.
    bool added = !woken.empty();
    while (added)
    {
        added = false;
        for (size_t i = 0; i < count; ++i)
        {
            CEntity* entity = m_entities[i];
            int32_t group = entity->GetWorldGroup();
            // An entity that shares a woken group joins even when it is out of range.
            if (group == 0 || isActive(entity) || std::find(woken.begin(), woken.end(), group) == woken.end())
                continue;
            join(entity);
            added = true;
        }
    }
    // The first refresh puts the level to sleep except the neighbourhood;
    // later ones only those that left.
    if (m_oldActive.empty())
    {
        for (size_t i = 0; i < count; ++i)
            if (!isActive(m_entities[i])) m_entities[i]->Deactivate();
    }
    else
        for (CEntity* entity : m_oldActive)
            if (!isActive(entity)) entity->Deactivate();
    // Every marked entity is in one of the two lists, so clearing both leaves all marks at zero
    // for the next refresh.
    for (CEntity* entity : m_oldActive)
        entity->SetStreamMarks(0);
    for (CEntity* entity : m_active)
        entity->SetStreamMarks(0);
    m_oldActive.clear();
}

// --- Scenery and volumes -------------------------------------------------------

Engine::CModelInstance* CWorld::LoadStaticMesh(const char* path)
{
    if (!path || !*path || !m_services.models) return nullptr;
    Engine::CModelInstance* instance = m_services.models->CreateInstance(path);
    if (!instance) return nullptr;
    // The world holds the instance in m_staticMeshes until Shutdown clears the list.
    m_staticMeshes.push_back(TRefPtr<Engine::CModelInstance>::Adopt(instance));
    return instance;
}

int32_t CWorld::AddVolume(const Physics::SCollisionBox& box, int32_t ownerId, int32_t kind, bool ignoreDynamics)
{
    Physics::CCollisionVolumeManager* manager = GetCollisionVolumes();
    const int32_t id = manager ? manager->AddVolume(box, ownerId, kind, ignoreDynamics) : 0;
    // Id 0 is the failure answer: with no manager or a refused volume, nothing is recorded and the
    // caller gets 0.
    if (id == 0) return 0;
    SVolumeRecord record;
    record.id = id;
    record.ownerId = ownerId;
    record.kind = kind;
    record.ignoreDynamics = ignoreDynamics;
    record.box = box;
    m_volumes.push_back(record);
    return id;
}

void CWorld::RemoveVolume(int32_t id)
{
    auto found = std::find_if(m_volumes.begin(), m_volumes.end(), [id](const SVolumeRecord& v) { return v.id == id; });
    // Only volumes recorded by AddVolume are removed; an unknown id is ignored.
    if (found == m_volumes.end()) return;
    m_volumes.erase(found);
    m_volumeManager->RemoveVolume(id);
}

const SVolumeRecord* CWorld::GetVolume(int32_t id) const
{
    for (const SVolumeRecord& volume : m_volumes)
        if (volume.id == id) return &volume;
    return nullptr;
}

void CWorld::MoveVolume(int32_t id, Math::SVector3 centre)
{
    for (SVolumeRecord& volume : m_volumes)
        if (volume.id == id)
        {
            // Only the centre moves; the record and the body keep their size and rotation.
            volume.box.center = centre;
            if (Physics::ICollisionVolume* body = m_volumeManager->GetVolume(id)) body->SetPosition(centre);
        }
}

// --- Diagnostics ------------------------------------------------------------------

void CWorld::SetDebugFlag(int32_t flag, bool on)
{
    // Flags outside [0, DEBUG_FLAG_COUNT) are ignored here and read as off.
    if (flag >= 0 && flag < DEBUG_FLAG_COUNT) m_debug[flag] = on;
}

bool CWorld::GetDebugFlag(int32_t flag) const
{
    return flag >= 0 && flag < DEBUG_FLAG_COUNT && m_debug[flag];
}

void CWorld::WatchEntity(int32_t id)
{
    if (std::find(m_watched.begin(), m_watched.end(), id) == m_watched.end()) m_watched.push_back(id);
}

void CWorld::UnwatchEntity(int32_t id)
{
    std::erase(m_watched, id);
}

void CWorld::DebugDraw()
{
    Engine::IDbgDraw* draw = m_services.dbgDraw;
    const Engine::SColor white = Engine::MakeColor(1, 1, 1, 1);
    if (draw && !m_watched.empty())
    {
        std::string text;
        for (int32_t id : m_watched)
            if (CEntity* entity = FindEntityById(id)) entity->DebugPrint(text);
        draw->DrawText(Math::V3(20, 20, 0), 1.0f, white, true, text.c_str());
    }
    // Entities draw their own debug view even without the engine's debug drawing.
    for (CEntity* entity : m_active)
        if (entity->IsReady()) entity->DebugDraw();
    if (!draw) return;
    if (m_debug[DEBUG_PHYSICS] && m_physics->IsInitialised())
    {
        // The line sink lives only inside this block, so the physics world's sink is cleared again
        // before it goes out of scope.
        CPhysicsDebugLines lines(draw);
        m_physics->SetDebugSink(&lines);
        m_physics->SetDebugDraw(true);
        m_physics->DebugDraw();
        m_physics->SetDebugSink(nullptr);
        m_volumeManager->DebugDraw(lines);
    }
    if (m_debug[DEBUG_STATISTICS])
    {
        if (m_player) draw->DrawSphere(m_player->GetPosition(), 40.0f, white);
        Engine::DrawTextFormat(draw, Math::V3(20, 26, 0), 1.0f, white, true, "NUM ENTITIES: %d\nNUM ACTIVE: %d",
                               int(m_entities.size()), int(m_active.size()));
        std::multimap<int32_t, const CEntity*> grouped;
        for (const CEntity* entity : m_entities)
            if (entity->GetWorldGroup() != 0) grouped.emplace(entity->GetWorldGroup(), entity);
        int line = 0;
        for (const auto& [group, entity] : grouped)
        {
            float x = 26.0f + 180.0f * float(line / 50);
            float y = 35.0f + 10.0f * float(line % 50);
            Engine::DrawTextFormat(draw, Math::V3(x, y, 0), 1.0f, white, false, "WG_ID: %d - %s", group,
                                   entity->GetName().c_str());
            ++line;
        }
    }
}
