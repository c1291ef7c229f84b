/*
 * Holds one level entity: its placement, models with optional animation graphs, particle systems,
 * point lights, a world volume and a list of components. ReadKeys builds it from a level block in
 * a fixed order, with placement and models first and components last, because component keys read
 * the entity's size and bounds. Each Update runs particles, lights and the volume, then either the
 * physics component or the force integration, then turning, contact rays, the remaining components
 * in a fixed order, fading and highlighting. Release takes everything down and stops listening to
 * world events before any component is deleted.
 */
#include "game/entities/Entity.h"

#include "core/defblock/DefBlock.h"
#include "engine/anim/AnimGraph.h"
#include "engine/anim/AnimGraphInstance.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "engine/scene/IDbgDraw.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightManager.h"
#include "game/components/Component.h"
#include "game/components/ComponentPhysic.h"
#include "game/world/LevelValues.h"
#include "game/world/ParticleStarts.h"
#include "game/world/World.h"
#include "game/entities/EntityFactory.h"
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;

// The order in which the component blocks of a level entity are read.
constexpr int32_t kReadOrder[] = {COMPONENT_ARRASTRABLE, COMPONENT_MOVIL, COMPONENT_SHOOTER, COMPONENT_RIDE,
                                  COMPONENT_ROMPIBLE,    COMPONENT_AIRE,  COMPONENT_PHYSIC};
// The order in which the entity's step updates them (physics runs earlier).
constexpr int32_t kUpdateOrder[] = {COMPONENT_ARRASTRABLE, COMPONENT_MOVIL, COMPONENT_SHOOTER,
                                    COMPONENT_RIDE,        COMPONENT_AIRE,  COMPONENT_ROMPIBLE};

float RandomIn(float low, float high)
{
    // The fixed seed gives the same sequence of random values on every run.
    static std::minstd_rand generator(12345u);
    return std::uniform_real_distribution<float>(low, high)(generator);
}

SVector3 Mul(SVector3 a, SVector3 b)
{
    return Math::V3(a.x * b.x, a.y * b.y, a.z * b.z);
}

SQuat YawRotation(float yaw)
{
    // Builds a rotation about y from the half-angle sine and cosine, setting only y and w.
    SQuat q;
    q.y = std::sin(yaw * 0.5f);
    q.w = std::cos(yaw * 0.5f);
    return q;
}
} // namespace

CEntity::CEntity() = default;

CEntity::~CEntity()
{
    Release();
}

const char* CEntity::GetStateName(int32_t state)
{
    switch (state)
    {
    case ENTITY_STATE_NULL: return "NULL";
    case ENTITY_STATE_READY: return "READY";
    case ENTITY_STATE_DISABLED: return "DISABLED";
    case ENTITY_STATE_MARKED_FOR_DELETE: return "MARKED_FOR_DELETE";
    default: return "xx ERROR xx";
    }
}

const char* CEntity::GetStateName() const
{
    return GetStateName(m_state);
}

bool CEntity::OnWorldEvent(const SWorldEvent& event)
{
    // Every component sees every event and their answers are ignored; the entity always reports
    // the event as not handled.
    for (size_t i = 0; i < m_components.size(); ++i)
        m_components[i]->OnWorldEvent(event);
    return false;
}

bool CEntity::Init(CWorld* world)
{
    m_world = world;
    SetState(ENTITY_STATE_READY);
    return true;
}

void CEntity::Release()
{
    // Listening stops first, so no event reaches components while they are being deleted.
    if (m_listening && m_world) m_world->RemoveEventReceiver(this);
    m_listening = false;
    RemoveVolume();
    ReleaseParticles();
    ReleaseLights();
    ReleaseModels();
    // Components go last-first; each may still look at the entity.
    while (!m_components.empty())
    {
        IComponent* component = m_components.back();
        m_components.pop_back();
        delete component;
    }
}

void CEntity::ListenToWorldEvents()
{
    // Repeated calls from several components subscribe the entity once.
    if (m_listening || !m_world) return;
    m_world->AddEventReceiver(this);
    m_listening = true;
}

// --- Level keys -------------------------------------------------------------

void CEntity::ReadKeys(const CDefBlock& node)
{
    // Position and rotation also set their previous values, so the first step sees no motion.
    SetPosition(ReadLevelVector(node, "POS", {}), true);
    m_initialPosition = m_position;
    m_contactTestPosition = m_position;
    SetRotation(ReadLevelRotation(node, "ROT"), true);
    m_initialRotation = m_rotation;
    m_scale = ReadLevelSize(node, "SCALE", Math::V3(1, 1, 1), kMinSize);
    m_initialScale = m_scale;
    if (node.HasKey("RADIUS")) SetRadius(ReadLevelFloat(node, "RADIUS", 1.0f));
    m_worldGroup = node.GetInt("WORLD_GROUP", m_worldGroup);
    // Damage is clamped to plus or minus one million before the int conversion, so huge values
    // cannot overflow.
    if (node.HasKey("DAMAGE")) m_damage = int32_t(std::clamp(ReadLevelFloat(node, "DAMAGE", 0), -1e6f, 1e6f));
    if (node.HasKey("ADD_STREAM_RADIUS"))
        m_streamRadius = std::clamp(ReadLevelFloat(node, "ADD_STREAM_RADIUS", 0), 0.0f, 1e6f);
    for (const char* key : {"PARTICLES_1", "PARTICLES_2"})
    {
        const char* name = node.GetString(key, "");
        // A name X becomes ParticleSystems/X.ps; an empty name is skipped.
        if (*name) AddParticles((std::string("ParticleSystems/") + name + ".ps").c_str(), {}, true);
    }
    m_animated = node.GetBool("ANIMATED", m_animated);
    if (m_animated) m_initialAnimation = node.GetString("INIT_ANIM", "");
    m_initiallyDisabled = node.GetBool("INIT_DISABLED", m_initiallyDisabled);
    if (m_initiallyDisabled) SetState(ENTITY_STATE_DISABLED);
    m_scaleParticles = node.GetBool("SCALE_PARTICLES", m_scaleParticles);
    m_rotateParticles = node.GetBool("ROT_PARTICLES", m_rotateParticles);
    m_canPlayerInteract = node.GetBool("CAN_PLAYER_INTERACT", m_canPlayerInteract);
    if (node.GetBool("ANIM_FADE", false)) m_fadeState = 1;
    if (node.GetChild("VOLUME").IsValid()) SetVolume(ReadLevelSize(node, "VOLUME", {}, kMinSize));
    ReadModels(node.GetChild("MODELS"));
    if (node.HasKey("UNDER_CURSOR_DETECT") && !node.GetBool("UNDER_CURSOR_DETECT", true)) m_cursorMode = CURSOR_NEVER;
    if (node.GetBool("HIDE_MODELS", false))
    {
        m_modelsHidden = true;
        SetModelsVisible(false);
    }
    if (node.GetBool("DAMAGE_FUEGO", false))
    {
        m_touchable = true;
        m_harmful = true;
        m_damage = 1;
        m_cursorMode = CURSOR_NEVER;
        // Fire damage overrides DAMAGE, hides the entity from the cursor and takes the radius from
        // the x scale, so scale 2 gives radius 2.
        SetRadius(m_scale.x);
    }
    // Volumes computed from bounds depend on the models read above.
    if (node.GetBool("CALC_VOLUME", false)) CalcVolume();
    if (node.GetBool("DEATH_VOLUME", false)) CreateDeathVolume();
    if (node.GetBool("HAS_LIGHT", false))
    {
        Engine::SColor colour = Engine::MakeColor(ReadLevelFloat(node, "LIGHT_COLOR_R", 1.0f),
                                                  ReadLevelFloat(node, "LIGHT_COLOR_G", 1.0f),
                                                  ReadLevelFloat(node, "LIGHT_COLOR_B", 1.0f), 1.0f);
        SVector3 offset = Math::V3(ReadLevelFloat(node, "LIGHT_OFFSET_X", 0), ReadLevelFloat(node, "LIGHT_OFFSET_Y", 0),
                                   ReadLevelFloat(node, "LIGHT_OFFSET_Z", 0));
        AddLight(std::max(ReadLevelFloat(node, "LIGHT_RADIUS", 10.0f), kMinSize), ReadLevelFloat(node, "LIGHT_MULT", 1.0f),
                 colour, node.GetBool("LIGHT_OSC", false), offset);
    }
    Create();
    // Components are read after everything else, so their keys see the finished entity; the
    // physics block, for example, sizes its body from the radius and model bounds.
    ReadComponents(node);
}

void CEntity::ReadModels(const CDefBlock& models)
{
    for (uint32_t i = 0; i < models.GetChildCount(); ++i)
    {
        CDefBlock child = models.GetChildAt(i);
        const char* file = child.GetString("FILE", nullptr);
        // Children without FILE are skipped.
        if (!file) continue;
        SLocalPlacement local;
        local.offset = ReadLevelVector(child, "POS", {});
        local.rotation = ReadLevelRotation(child, "ROT");
        local.scale = ReadLevelSize(child, "SCALE", Math::V3(1, 1, 1), kMinSize);
        std::string path = std::string("Models/") + file + ".mdl";
        Engine::CModelInstance* instance = AddModel(path.c_str(), true, local, false);
        // A model that fails to load is replaced by the error model through an empty path.
        if (!instance) instance = AddModel("", true, local, false);
        if (instance) instance->SetFresnel(child.GetBool("FRESNEL", false));
    }
    // The initial animation is requested only once every graph exists.
    if (m_animated && !m_initialAnimation.empty()) PlayAnim(m_initialAnimation.c_str(), false, -1.0f);
}

void CEntity::ReadComponents(const CDefBlock& node)
{
    for (int32_t kind : kReadOrder)
    {
        CDefBlock block = node.GetChild(GetComponentBlockName(kind));
        if (!block.IsValid()) continue;
        // An existing component of the kind gets the block's keys instead of a new component.
        IComponent* component = GetComponent(kind);
        if (!component) component = AddComponent(kind);
        if (!component) continue; // a kind whose class is not built in
        // These kinds move the entity by forces, so UpdateKinematics runs when there is no physics
        // component.
        if (kind == COMPONENT_ARRASTRABLE || kind == COMPONENT_MOVIL || kind == COMPONENT_RIDE) m_useForces = true;
        component->ReadKeys(block);
    }
}

// --- Models -----------------------------------------------------------------

Engine::CModelInstance* CEntity::AddModel(const char* path, bool placeNow, const SLocalPlacement& local,
                                          bool forceGraph)
{
    const SWorldServices* services = m_world ? &m_world->GetServices() : nullptr;
    if (!services || !services->models) return nullptr;
    // A null or empty path loads the error model, which never gets an animation graph.
    const bool error = !path || !*path;
    const char* file = error ? kErrorModel : path;
    Engine::CModelInstance* created = services->models->CreateInstance(file);
    if (!created) return nullptr;
    SModelEntry entry;
    entry.instance = TRefPtr<Engine::CModelInstance>::Adopt(created);
    entry.offset = local.offset;
    entry.rotation = local.rotation;
    entry.scale = local.scale;
    entry.visible = !m_modelsHidden;
    // A graph is loaded only for animated entities or on request, from AnimGraphs/ plus the base
    // name of the model file.
    if (!error && (m_animated || forceGraph) && services->animGraphs)
    {
        std::string graphPath = "AnimGraphs/" + std::string(PathBaseName(file)) + ".ang";
        if (Engine::CAnimGraphInstance* graph = services->animGraphs->CreateInstance(graphPath))
        {
            entry.graph = TRefPtr<Engine::CAnimGraphInstance>::Adopt(graph);
            graph->Attach(created);
        }
    }
    if (placeNow) PlaceModel(entry);
    m_models.push_back(std::move(entry));
    return created;
}

void CEntity::PlaceModel(SModelEntry& entry)
{
    // The local offset is scaled by the entity scale before rotation: offset (1,0,0) with scale
    // (2,1,1) and a half turn about y puts the model 2 units along -x from the entity.
    entry.instance->SetPosition(m_position + Math::Rotate(m_rotation, Mul(entry.offset, m_scale)));
    entry.instance->SetRotation(m_rotation * entry.rotation);
    entry.instance->SetScale(Mul(m_scale, entry.scale));
}

void CEntity::ReleaseModels()
{
    // Graphs are detached from their instances before the list is cleared.
    for (SModelEntry& entry : m_models)
        if (entry.graph) entry.graph->Attach(nullptr);
    m_models.clear();
}

void CEntity::SetModelsVisible(bool visible)
{
    // Only the flag changes; UpdateModels skips hidden models.
    for (SModelEntry& entry : m_models)
        entry.visible = visible;
}

void CEntity::SetModelsFresnel(bool on)
{
    for (SModelEntry& entry : m_models)
        entry.instance->SetFresnel(on);
}

void CEntity::SetModelsColour(const Engine::SColor& colour)
{
    for (SModelEntry& entry : m_models)
        entry.instance->SetTintColor(colour);
}

void CEntity::ResetModelsColour()
{
    for (SModelEntry& entry : m_models)
        entry.instance->ResetTintColor();
}

void CEntity::SetModelsAddedColour(const Engine::SColor& colour)
{
    for (SModelEntry& entry : m_models)
        entry.instance->SetAmbientTint(colour);
}

void CEntity::ResetModelsAddedColour()
{
    for (SModelEntry& entry : m_models)
        entry.instance->ResetAmbientTint();
}

void CEntity::SetScale(SVector3 scale)
{
    m_scale = scale;
    // Only the instance scales change here; offsets use the new scale at the next PlaceModel.
    for (SModelEntry& entry : m_models)
        entry.instance->SetScale(Mul(m_scale, entry.scale));
}

void CEntity::PlayAnim(const char* node, bool unlessCurrent, float blend)
{
    // Non-animated entities ignore requests; the blend value goes unchanged to each graph.
    if (!m_animated || !node) return;
    for (SModelEntry& entry : m_models)
    {
        if (!entry.graph) continue;
        if (unlessCurrent && entry.graph->IsPlaying(node)) continue;
        entry.graph->RequestNode(node, blend);
    }
}

void CEntity::UpdateModels(float dt, void* context)
{
    (void)context;
    for (SModelEntry& entry : m_models)
    {
        // Following models are placed before they update, so they track the current position;
        // hidden ones are neither animated nor updated.
        if (entry.follows) PlaceModel(entry);
        if (!entry.visible) continue;
        if (entry.graph) entry.graph->Update(dt);
        entry.instance->Update(dt);
    }
}

void CEntity::GetBounds(SVector3& halfExtents, SVector3& centre, bool animated, bool scaled)
{
    (void)animated;
    (void)scaled;
    bool any = false;
    Math::SAABox box;
    for (SModelEntry& entry : m_models)
    {
        // Only loaded models that are not excluded join the box; the animated and scaled flags
        // have no effect here.
        if (entry.excludedFromBounds || !entry.instance->IsLoaded()) continue;
        Math::SAABox b = entry.instance->GetWorldBox();
        if (!any)
            box = b;
        else
        {
            box.min = Math::V3(std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y), std::min(box.min.z, b.min.z));
            box.max = Math::V3(std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y), std::max(box.max.z, b.max.z));
        }
        any = true;
    }
    if (!any)
    {
        // With no such model the bounds are a cube of the radius around the position, so radius
        // 0.5 gives half extents of 0.5.
        centre = m_position;
        halfExtents = Math::V3(m_radius, m_radius, m_radius);
        return;
    }
    centre = (box.min + box.max) * 0.5f;
    halfExtents = (box.max - box.min) * 0.5f;
}

// --- Particles and lights -----------------------------------------------------

bool CEntity::AddParticles(const char* path, SVector3 offset, bool follows)
{
    // The system starts at the offset from the current position; a failed start adds nothing and
    // returns false.
    return AddParticleInstance(StartParticleSystem(path, m_position + offset), offset, follows);
}

bool CEntity::AddParticleInstance(CGameParticleInstance* instance, SVector3 offset, bool follows)
{
    if (!instance) return false;
    m_particles.push_back({instance, offset, follows});
    return true;
}

void CEntity::ReleaseParticles()
{
    for (SParticleEntry& entry : m_particles)
        ReleaseParticleSystem(entry.instance);
    m_particles.clear();
}

bool CEntity::AddLight(float radius, float multiplier, const Engine::SColor& colour, bool oscillates, SVector3 offset)
{
    Engine::CLightManager* manager = m_world ? m_world->GetServices().lights : nullptr;
    if (!manager) return false;
    Engine::CPointLight* light = manager->CreatePointLight();
    if (!light) return false;
    light->SetRadius(radius);
    light->SetIntensity(multiplier);
    light->SetColor(colour);
    light->SetPosition(m_position + offset);
    // A light starts enabled only for a ready entity; Update keeps it in step with the state.
    light->SetEnabled(IsReady());
    SLightEntry entry;
    entry.light = light;
    entry.oscillates = oscillates;
    entry.offset = offset;
    m_lights.push_back(entry);
    return true;
}

void CEntity::ReleaseLights()
{
    for (SLightEntry& entry : m_lights)
        entry.light->Release();
    m_lights.clear();
}

// --- Components ---------------------------------------------------------------

IComponent* CEntity::GetComponent(int32_t kind) const
{
    for (IComponent* component : m_components)
        if (component->GetKind() == kind) return component;
    return nullptr;
}

IComponent* CEntity::AddComponent(int32_t kind)
{
    // One component per kind: asking again returns null, not the existing component.
    if (GetComponent(kind)) return nullptr;
    IComponent* component = MakeComponent(kind, this);
    if (!component) return nullptr;
    // Init runs before the component joins the list, and its result is not checked.
    component->Init();
    m_components.push_back(component);
    return component;
}

void CEntity::RemoveComponent(int32_t kind)
{
    // Only the first component of the kind is removed.
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i]->GetKind() == kind)
        {
            IComponent* component = m_components[i];
            m_components.erase(m_components.begin() + ptrdiff_t(i));
            delete component;
            return;
        }
}

void CEntity::Activate()
{
    for (IComponent* component : m_components)
        component->Activate();
}

void CEntity::Deactivate()
{
    for (IComponent* component : m_components)
        component->Deactivate();
}

// --- Volumes ---------------------------------------------------------------------

void CEntity::CreateBoxVolume(SVector3 size, SVector3 centre, int32_t kind)
{
    RemoveVolume();
    // Without a world the entity keeps no volume.
    if (!m_world) return;
    Physics::SCollisionBox box;
    box.center = centre;
    // Each axis is raised to at least kMinSize before halving, so a size of zero still gives a
    // small box.
    box.halfExtents = Math::V3(std::max(size.x, kMinSize), std::max(size.y, kMinSize), std::max(size.z, kMinSize)) * 0.5f;
    m_volumeId = m_world->AddVolume(box, m_id, kind, false);
}

void CEntity::SetVolume(SVector3 size)
{
    CreateBoxVolume(size, m_position, Physics::VOLUME_SOLID);
}

void CEntity::CalcVolume()
{
    SVector3 half, centre;
    GetBounds(half, centre, false, true);
    // Bounds give half extents, so they are doubled back to a full size.
    CreateBoxVolume(half * 2.0f, centre, Physics::VOLUME_SOLID);
}

void CEntity::CreateDeathVolume()
{
    SVector3 half, centre;
    GetBounds(half, centre, false, true);
    CreateBoxVolume(half * 2.0f, centre, Physics::VOLUME_MUERTE);
}

void CEntity::RemoveVolume()
{
    if (m_volumeId != 0 && m_world) m_world->RemoveVolume(m_volumeId);
    m_volumeId = 0;
}

// --- Placement ------------------------------------------------------------------

void CEntity::SetState(int32_t state)
{
    m_state = state;
    // Of all state changes, only marking for delete is reported to the world.
    if (state == ENTITY_STATE_MARKED_FOR_DELETE && m_world) m_world->NoteMarkedEntity();
}

void CEntity::SetRadius(float radius)
{
    // Non-finite radii become 1; all others are raised to at least kMinSize.
    m_radius = std::isfinite(radius) ? std::max(radius, kMinSize) : 1.0f;
}

void CEntity::SetRotation(const SQuat& rotation, bool alsoPrevious)
{
    m_rotation = rotation;
    if (alsoPrevious) m_previousRotation = rotation;
}

void CEntity::SetPosition(SVector3 position, bool alsoPrevious)
{
    m_position = position;
    if (alsoPrevious) m_previousPosition = position;
    // Every move notifies each component; a ride component, for example, uses this to keep its
    // rider on top.
    for (size_t i = 0; i < m_components.size(); ++i)
        m_components[i]->OnEntityMoved();
}

void CEntity::GetFocusPoint(SVector3& out, const SVector3* override) const
{
    out = override ? *override : m_position;
}

void CEntity::GetSize(SVector3& out) const
{
    out = Math::V3(2 * m_radius, 2 * m_radius, 2 * m_radius);
}

bool CEntity::HitTest(SVector3 point, float tolerance) const
{
    SVector3 d = point - m_position;
    float reach = m_radius + tolerance;
    // Compares squared lengths: radius 1 plus tolerance 0.5 reaches 1.5, so a point 1.4 away (1.96
    // <= 2.25) hits.
    return Dot(d, d) <= reach * reach;
}

void CEntity::TurnTo(float yaw, float time)
{
    m_targetYaw = yaw;
    m_turnTime = time;
    m_turning = true;
}

void CEntity::Reset()
{
    SetPosition(m_initialPosition, false);
    SetRotation(m_initialRotation, false);
    m_scale = m_initialScale;
    if (m_animated && !m_initialAnimation.empty()) PlayAnim(m_initialAnimation.c_str(), false, -1.0f);
    // An entity that starts disabled is disabled again; a ready state is not restored here.
    if (m_initiallyDisabled) SetState(ENTITY_STATE_DISABLED);
    m_highlighted = false;
}

// --- The step ---------------------------------------------------------------------

void CEntity::Update(float dt)
{
    for (SParticleEntry& entry : m_particles)
    {
        // Following systems are placed with the entity's rotation and scale only when the matching
        // flags are set.
        if (entry.follows)
            PlaceParticleSystem(entry.instance, m_position + entry.offset, m_rotateParticles ? m_rotation : SQuat(),
                                m_scaleParticles ? m_scale : Math::V3(1, 1, 1));
        AdvanceParticleSystem(entry.instance, dt);
    }
    for (SLightEntry& entry : m_lights)
    {
        if (entry.oscillates)
        {
            // The phase advances 5 per second and wraps to 0 past 10000.
            entry.phase += 5.0f * dt;
            if (entry.phase > 10000.0f) entry.phase = 0;
        }
        entry.light->SetPosition(m_position + entry.offset + entry.secondOffset);
        entry.light->SetEnabled(IsReady());
    }
    // The volume follows the position from before this step's movement.
    if (m_volumeId != 0 && m_world) m_world->MoveVolume(m_volumeId, m_position);
    IComponent* physic = GetComponent(COMPONENT_PHYSIC);
    if (physic)
    {
        // With a physics component, the previous placement is saved before the body moves the
        // entity.
        m_previousRotation = m_rotation;
        m_previousPosition = m_position;
        physic->Update(dt);
    }
    UpdateVisuals(dt);
    if (!physic)
    {
        // Without one, entities that use forces integrate their own motion, and all others just
        // copy current to previous.
        if (m_useForces)
            UpdateKinematics(dt);
        else
        {
            m_previousRotation = m_rotation;
            m_previousPosition = m_position;
        }
    }
    UpdateTurn(dt);
    // Contacts are checked after this step's movement and turn.
    if (m_checkCollisions) UpdateContactRays();
    UpdateComponents(dt);
    UpdateFade(dt);
    UpdateHighlight(dt);
}

void CEntity::UpdateKinematics(float dt)
{
    m_velocity = m_velocity + m_impulse * 0.1f;
    m_previousRotation = m_rotation;
    m_previousPosition = m_position;
    // The impulse adds a tenth of itself to the velocity, and the position advances with the
    // velocity before friction: velocity x of 2 over 0.5 s moves 1 unit, and friction 0.9 then
    // leaves 1.8.
    SVector3 next = m_position + m_velocity * dt;
    for (float* v : {&m_velocity.x, &m_velocity.y, &m_velocity.z})
        if (std::fabs(*v) < 0.01f) *v = 0;
    m_velocity.x *= m_friction[0];
    m_velocity.y *= m_friction[1];
    m_velocity.z *= 0.95f;
    m_impulse = {};
    // The move goes through SetPosition so components hear of it; the previous placement was
    // already saved above.
    SetPosition(next, false);
}

void CEntity::UpdateTurn(float dt)
{
    if (!m_turning) return;
    // When the remaining time fits in one step, or the step is not positive, the yaw snaps to the
    // target.
    if (dt <= 0 || m_turnTime / dt <= 1.0f)
    {
        m_yaw = m_targetYaw;
        m_turning = false;
    }
    else
    {
        float difference = m_targetYaw - m_yaw;
        // The difference is wrapped into -pi..pi so the turn takes the short way: from 0 to 3pi/2
        // it turns by -pi/2.
        if (difference > kPi) difference -= 2 * kPi;
        if (difference < -kPi) difference += 2 * kPi;
        // Each step covers its share of the remaining difference, so the yaw reaches the target as
        // the time runs out.
        m_yaw += difference * dt / m_turnTime;
        m_turnTime -= dt;
    }
    // While turning, the rotation is rebuilt from the yaw alone.
    m_rotation = YawRotation(m_yaw);
}

int32_t CEntity::CastContactRay(SVector3 from, SVector3 to)
{
    Physics::CPhysicsWorld* physics = m_world ? m_world->GetPhysicsWorld() : nullptr;
    if (!physics) return -1;
    auto* physic = dynamic_cast<CComponentPhysic*>(GetComponent(COMPONENT_PHYSIC));
    const Physics::CPhysicBody* me = physic && physic->GetBody().IsCreated() ? &physic->GetBody() : nullptr;
    // The entity's own body and the player's body are skipped; the result is the owner id of the
    // hit object, or -1 when nothing is hit or there is no physics world.
    Physics::SRayHit hit = physics->RayTestNotMeNotPlayer(from, to, me, physics->GetPlayerBody());
    return hit.hit ? hit.object.ownerId : -1;
}

bool CEntity::RayTestNotMeNotPlayer(SVector3 from, SVector3 to)
{
    // True when the segment is clear.
    return CastContactRay(from, to) < 0;
}

void CEntity::UpdateContactRays()
{
    // Rays lie in the z = 0 plane unless the depth flag is set.
    const float z = m_contactRaysUseDepth ? m_position.z : 0.0f;
    const SVector3 p = Math::V3(m_position.x, m_position.y, z);
    const SVector3 up = Math::V3(p.x, p.y + m_radius, z), down = Math::V3(p.x, p.y - m_radius, z);
    const SVector3 right = Math::V3(p.x + m_radius, p.y, z), left = Math::V3(p.x - m_radius, p.y, z);
    // Six segments: across the radius both ways vertically and horizontally, then the path since
    // the last check in both directions; the first hit ends the search.
    const SVector3 rays[][2] = {{down, up}, {up, down}, {left, right}, {right, left},
                                {m_contactTestPosition, m_position}, {m_position, m_contactTestPosition}};
    int32_t hitOwner = -1;
    for (const auto& ray : rays)
        if ((hitOwner = CastContactRay(ray[0], ray[1])) >= 0) break;
    // The start of the path moves to the current position whether or not anything was hit.
    m_contactTestPosition = m_position;
    if (hitOwner < 0) return;
    // An owner id of 0 still counts as a contact, made with no entity.
    CEntity* other = hitOwner > 0 && m_world ? m_world->GetFactory()->GetEntity(hitOwner) : nullptr;
    OnContact(other);
}

void CEntity::UpdateComponents(float dt)
{
    for (int32_t kind : kUpdateOrder)
    {
        IComponent* component = GetComponent(kind);
        if (!component) continue;
        if (kind == COMPONENT_MOVIL)
        {
            // A dragged, returning or held entity is moved by its draggable.
            IComponent* drag = GetComponent(COMPONENT_ARRASTRABLE);
            // Draggable states 2 to 4 skip the mover's update.
            if (drag && drag->GetState() >= 2 && drag->GetState() <= 4) continue;
        }
        component->Update(dt);
    }
}

void CEntity::UpdateFade(float dt)
{
    switch (m_fadeState)
    {
    case 1:
        // State 1 picks a random speed, state 2 fades in, state 3 fades out, then back to 1; a
        // speed of 0.5 takes 2 s per half.
        m_fadeSpeed = RandomIn(0.1f, 0.8f);
        m_fadeState = 2;
        break;
    case 2:
    case 3:
    {
        m_fadeValue = std::min(1.0f, m_fadeValue + m_fadeSpeed * dt);
        float alpha = m_fadeState == 2 ? m_fadeValue : 1.0f - m_fadeValue;
        SetModelsColour(Engine::MakeColor(1, 1, 1, alpha));
        if (m_fadeValue >= 1.0f)
        {
            m_fadeState = m_fadeState == 2 ? 3 : 1;
            m_fadeValue = 0;
        }
        break;
    }
    default: break;
    }
}

void CEntity::UpdateHighlight(float dt)
{
    constexpr float kFadeTime = 0.25f;
    // States: 0 off, 1 fading in, 3 held, 2 fading out. The flag is cleared at the end of every
    // step, so it must be set again each step.
    if (m_highlighted && m_highlightState == 0)
    {
        m_highlightState = 1;
        m_highlightTimer = 0;
    }
    else if (!m_highlighted && m_highlightState != 0 && m_highlightState != 2)
    {
        m_highlightState = 2;
        m_highlightTimer = 0;
    }
    if (m_highlightState == 1 || m_highlightState == 2)
    {
        m_highlightTimer += dt;
        // At 0.1 s into a fade-in k is 0.4, giving 0.4 of the highlight intensity.
        float k = std::clamp(m_highlightState == 1 ? m_highlightTimer / kFadeTime : 1.0f - m_highlightTimer / kFadeTime,
                             0.0f, 1.0f);
        float c = m_highlightIntensity * k;
        SetModelsAddedColour(Engine::MakeColor(c, c, c, 1));
        if (m_highlightTimer >= kFadeTime)
        {
            if (m_highlightState == 1)
                m_highlightState = 3;
            else
            {
                m_highlightState = 0;
                // After a full fade-out the added colour is reset rather than left at zero.
                ResetModelsAddedColour();
            }
        }
    }
    m_highlighted = false;
}

// --- Diagnostics ------------------------------------------------------------------

void CEntity::DebugDraw()
{
    for (IComponent* component : m_components)
        component->DebugDraw();
}

void CEntity::DebugPrint(std::string& text)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "\n---------------------\nName: %s ID: %d Pos: %.2f %.2f %.2f - PrevPos: %.2f %.2f %.2f\n"
                  "AngY: %.2f - Radius: %.2f\n",
                  m_name.c_str(), m_id, m_position.x, m_position.y, m_position.z, m_previousPosition.x,
                  m_previousPosition.y, m_previousPosition.z, m_yaw, m_radius);
    text += line;
    std::snprintf(line, sizeof line, "Vel: %.2f %.2f %.2f For: %.2f %.2f %.2f State: %s Friction %.1f %.1f\n",
                  m_velocity.x, m_velocity.y, m_velocity.z, m_force.x, m_force.y, m_force.z, GetStateName(),
                  m_friction[0], m_friction[1]);
    text += line;
    std::snprintf(line, sizeof line, "Vol ID: %d - UseForces: %d - CheckColls: %d - OnFloor: %d Health: %d\n",
                  m_volumeId, int(m_useForces), int(m_checkCollisions), int(m_onFloor), m_health);
    text += line;
    for (IComponent* component : m_components)
        component->DebugPrint(text);
    Engine::IDbgDraw* draw = m_world ? m_world->GetServices().dbgDraw : nullptr;
    if (!draw) return;
    SVector3 focus;
    GetFocusPoint(focus, nullptr);
    // Draws a grey sphere for disabled entities and a green one otherwise, at the focus point with
    // the entity radius.
    draw->DrawSphere(focus, m_radius,
                     m_state == ENTITY_STATE_DISABLED ? Engine::MakeColor(0.5f, 0.5f, 0.5f, 1) : Engine::MakeColor(0, 1, 0, 1));
}
