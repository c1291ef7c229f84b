/*
 * Runs the live side of an emitter tree. CBaseEmitterInst::Create makes one instance per
 * definition node by kind, calls Init to allocate pools and child instances, then Reset to start
 * it active. Each frame the owner calls Update with a parent transform: it composes the emitter's
 * relative transform and splits the elapsed time, or in SPACE mode the distance moved, into
 * sub-steps. Each sub-step ages and frees particles, spawns new ones through the initializers,
 * runs the modifiers and bounds, then drives the on-death instance. Prepare sorts and submits
 * drawable emitters to the manager, which calls back the draw methods. Emitters-emitters give each
 * particle slot its own archetype instance, kept matched to its slot as the pool compacts, and
 * groups forward calls to their children and merge their boxes.
 */
#include "particles/ParticleEmitterInst.h"

#include "core/math/Quat.h"
#include "particles/ParticleRenderer.h"
#include "particles/ParticleSystemManager.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Engine
{
namespace
{
// Limit of anything a particle carries: far beyond any level, well inside
// what the renderers and bounds handle.
constexpr float kLimit = 1e6f;
// Particles modified together: 12 KB of records, well inside the first-level cache.
constexpr uint32_t kModifierBlock = 128;

// Plain comparisons (single min/max instructions); NaN fails the first one
// and becomes -kLimit.
inline float Clamp(float v)
{
    v = v > -kLimit ? v : -kLimit;
    return v < kLimit ? v : kLimit;
}

inline SVector3 Clamp(SVector3 v)
{
    return V3(Clamp(v.x), Clamp(v.y), Clamp(v.z));
}

// Frame for attached particles, whose positions stay local to the emitter.
STransform IdentityTransform()
{
    return STransform();
}
} // namespace

// Any value outside the three states gives an error marker rather than null.
const char* GetEmitterStateName(int32_t state)
{
    switch (state)
    {
    case EMITTER_STOPPED: return "STOPPED";
    case EMITTER_PAUSED: return "PAUSED";
    case EMITTER_ACTIVE: return "ACTIVE";
    default: return "xx ERROR xx";
    }
}

// --- Base ----------------------------------------------------------------

CBaseEmitterInst::CBaseEmitterInst(const CBaseEmitter* definition, CParticleSystemManager* manager)
    : m_definition(definition), m_manager(manager)
{
    // Only the relative position is taken; m_relative keeps its default rotation.
    m_relative.position = definition->relativePosition;
}

// A null definition or unknown kind gives null. An instance whose Init fails is released and gives
// null; a successful one is Reset, so it starts ACTIVE with empty pools.
CBaseEmitterInst* CBaseEmitterInst::Create(const CBaseEmitter* definition, CParticleSystemManager* manager)
{
    if (!definition) return nullptr;
    CBaseEmitterInst* made = nullptr;
    switch (definition->GetKind())
    {
    case EMITTER_PARTICLES:
        made = new (std::nothrow)
            CParticleEmitterInst(static_cast<const CParticleEmitter*>(definition), manager);
        break;
    case EMITTER_EMITTERS:
        made = new (std::nothrow)
            CEmittersEmitterInst(static_cast<const CEmittersEmitter*>(definition), manager);
        break;
    case EMITTER_GROUP:
        made = new (std::nothrow) CEmittersGroupInst(static_cast<const CEmittersGroup*>(definition), manager);
        break;
    default: return nullptr;
    }
    if (made && !made->Init())
    {
        made->Release();
        return nullptr;
    }
    if (made) made->Reset();
    return made;
}

// m_restart flags the next spawned particle with PARTICLE_TRAIL_BREAK, and m_firstUpdate makes the
// next BeginUpdate treat the current transform as the previous one.
void CBaseEmitterInst::Reset()
{
    m_firstUpdate = true;
    m_killed = false;
    m_restart = true;
    m_state = EMITTER_ACTIVE;
    m_elapsed = 0;
    m_drawCount = 0;
    m_hasBox = false;
    m_box = SAABox();
}

bool CBaseEmitterInst::IsAlive() const
{
    return !m_killed;
}

bool CBaseEmitterInst::HasAnything() const
{
    return IsAlive() && m_state != EMITTER_STOPPED;
}

void CBaseEmitterInst::Stop()
{
    m_state = EMITTER_STOPPED;
}

// Without a manager, updates always run; otherwise the manager can freeze all emitters that share
// it.
bool CBaseEmitterInst::UpdatesAllowed() const
{
    return !m_manager || !m_manager->GetStopUpdates();
}

// On the first update previous equals current, so SPACE mode measures zero distance instead of a
// jump from an unset transform. A negative, NaN or infinite dt becomes 0.
float CBaseEmitterInst::BeginUpdate(float dt, const STransform& parent)
{
    m_current = Compose(parent, m_relative);
    if (m_firstUpdate)
    {
        m_previous = m_current;
        m_firstUpdate = false;
    }
    return dt >= 0 && std::isfinite(dt) ? dt : 0.0f;
}

// amount is seconds in TIME mode or distance in SPACE mode, cut into steps of at most kMaxStep and
// at most kMaxSubSteps of them, so the excess of a long hitch is dropped. E.g. 2.5 kMaxStep runs
// steps of kMaxStep, kMaxStep and 0.5 kMaxStep. The do-while runs once even for 0, so bounds and
// the on-death tree still update.
void CBaseEmitterInst::Update(float dt, const STransform& parent)
{
    dt = BeginUpdate(dt, parent);
    float amount = dt;
    if (m_definition->timeMode == EMITTER_MODE_SPACE)
        amount = Clamp(Length(m_current.position - m_previous.position));
    m_frameAmount = amount;
    if (m_state != EMITTER_PAUSED && UpdatesAllowed())
    {
        uint32_t steps = 0;
        do
        {
            float step = std::min(amount, kMaxStep);
            UpdateParticles(step);
            m_elapsed += step;
            ApplyModifiers(step);
            UpdateChildrenAndLife(step);
            amount -= kMaxStep;
        } while (amount > 0 && ++steps < kMaxSubSteps);
    }
    // Stored even while paused, so resuming does not count the distance moved during the pause.
    m_previous = m_current;
}

// Adopts the other box when this one is empty; an empty or null other changes nothing.
void CBaseEmitterInst::MergeBox(const CBaseEmitterInst* other)
{
    if (!other || !other->m_hasBox) return;
    if (!m_hasBox)
    {
        m_box = other->m_box;
        m_hasBox = true;
        return;
    }
    m_box.min = V3(std::min(m_box.min.x, other->m_box.min.x), std::min(m_box.min.y, other->m_box.min.y),
                   std::min(m_box.min.z, other->m_box.min.z));
    m_box.max = V3(std::max(m_box.max.x, other->m_box.max.x), std::max(m_box.max.y, other->m_box.max.y),
                   std::max(m_box.max.z, other->m_box.max.z));
}

// --- Single --------------------------------------------------------------

CSingleEmitterInst::CSingleEmitterInst(const CSingleEmitter* definition, CParticleSystemManager* manager)
    : CBaseEmitterInst(definition, manager)
{
}

CSingleEmitterInst::~CSingleEmitterInst()
{
    if (m_death) m_death->Release();
}

// Pool capacity and the free-list reservation both equal maxParticles, so the free list never
// grows during UpdateParticles.
bool CSingleEmitterInst::Init()
{
    const CSingleEmitter& def = Def();
    if (!m_pool.Create(uint32_t(def.maxParticles))) return false;
    m_freeList.reserve(size_t(def.maxParticles));
    if (def.onDeath)
    {
        m_death = Create(def.onDeath.get(), m_manager);
        if (!m_death) return false;
    }
    return true;
}

// Frees from the top slot down, calling OnParticleFreed for each before its slot goes, then
// restarts the particle ids.
void CSingleEmitterInst::Reset()
{
    CBaseEmitterInst::Reset();
    while (m_pool.GetCount() > 0)
    {
        OnParticleFreed(m_pool.GetCount() - 1);
        m_pool.FreeAt(m_pool.GetCount() - 1);
    }
    m_pool.ResetIds();
    m_accumulator = 0;
    m_life = Def().life;
    m_deathRunning = false;
    if (m_death) m_death->Reset();
}

// A negative life never expires; e.g. with life 2 the emitter stops being alive once elapsed
// reaches 2.
bool CSingleEmitterInst::IsAlive() const
{
    return !m_killed && !(m_life >= 0 && m_elapsed >= m_life);
}

bool CSingleEmitterInst::HasAnything() const
{
    // m_deathRunning is only set when m_death exists, so the dereference is guarded.
    return CBaseEmitterInst::HasAnything() || m_pool.GetCount() > 0 || (m_deathRunning && m_death->HasAnything());
}

// Acts only on the first stop: the on-death tree is started from a fresh Reset once, and later
// calls cannot restart it.
void CSingleEmitterInst::Stop()
{
    if (m_state == EMITTER_STOPPED) return;
    m_state = EMITTER_STOPPED;
    if (m_death)
    {
        m_death->Reset();
        m_death->SetState(EMITTER_ACTIVE);
        m_deathRunning = true;
    }
}

uint32_t CSingleEmitterInst::GetParticleCount() const
{
    return m_pool.GetCount() + (m_deathRunning ? m_death->GetParticleCount() : 0);
}

void CSingleEmitterInst::Prepare()
{
    if (m_deathRunning) m_death->Prepare();
}

uint32_t CSingleEmitterInst::EmissionCount(float step)
{
    const CSingleEmitter& def = Def();
    if (m_elapsed < def.delay) return 0;
    float amount = step;
    if (def.emitMode == EMITTER_MODE_SPACE)
    {
        // The distance moved this update, shared among its sub-steps.
        float moved = Clamp(Length(m_current.position - m_previous.position));
        // Each sub-step gets its share of the frame's distance; e.g. a 0.05 s step in a 0.1 s
        // frame takes half. A zero frame amount gives the whole distance.
        amount = m_frameAmount > 0 ? moved * (step / m_frameAmount) : moved;
    }
    uint32_t n = 0;
    if (def.emitRate >= 0)
    {
        m_accumulator += def.emitRate * m_rateMultiplier * amount;
        // The negated test also catches NaN and infinity, keeping the cast to uint32_t in range.
        if (!(m_accumulator < 1e9f)) m_accumulator = 1e9f;
        float whole = std::floor(m_accumulator);
        m_accumulator -= whole;
        n = uint32_t(whole);
    }
    else
    {
        float chance = -def.emitRate * amount * m_rateMultiplier * 10.0f;
        n = chance > ParticleUniform(0, 100) ? 1 : 0;
    }
    const uint32_t room = m_pool.GetCapacity() - m_pool.GetCount();
    return std::min(n, room);
}

// Adapts the pool's compaction callback, whose user pointer is this instance, to OnParticleMoved
// with slot indices.
void CSingleEmitterInst::MoveThunk(void* from, void* to, void* user)
{
    auto* self = static_cast<CSingleEmitterInst*>(user);
    self->OnParticleMoved(self->m_pool.IndexOf(from), self->m_pool.IndexOf(to));
}

void CSingleEmitterInst::UpdateParticles(float step)
{
    // Ageing: the expired go, the rest grow older.
    SParticle* particles = m_pool.Data();
    const uint32_t count = m_pool.GetCount();
    m_freeList.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        SParticle& p = particles[i];
        // A particle whose expiry is refused keeps ageing and is asked again on each later step.
        if (p.life < p.age && OnParticleExpired(i))
            m_freeList.push_back(i);
        else
            p.age += step;
    }
    // Slots are freed first and compacted once afterwards; each move is reported through
    // MoveThunk, so per-slot data follows its particle.
    if (!m_freeList.empty())
    {
        for (uint32_t slot : m_freeList)
        {
            OnParticleFreed(slot);
            m_pool.FreeAt(slot);
        }
        m_pool.Compact(&MoveThunk, this);
    }

    // Spawning.
    if (m_state != EMITTER_ACTIVE || !UpdatesAllowed()) return;
    const uint32_t n = EmissionCount(step);
    if (n == 0) return;
    const CSingleEmitter& def = Def();
    // Attached particles use the identity frame and start at the origin; free ones are placed in
    // world space along the path from the previous to the current position.
    const STransform frame = def.attachedParticles ? IdentityTransform() : m_current;
    const SVector3 start = def.attachedParticles ? V3(0, 0, 0) : m_previous.position;
    const SVector3 end = def.attachedParticles ? V3(0, 0, 0) : m_current.position;
    // The emitter's displacement divided by step, then scaled: a move of 2 units in a 0.5 s step
    // with scale 0.5 gives velocity 2.
    const SVector3 inherited =
        step > 0 ? Clamp((end - start) * (def.parentVelocityScale / step)) : V3(0, 0, 0);
    for (uint32_t k = 0; k < n; ++k)
    {
        SParticle* p = m_pool.Spawn();
        if (!p) break;
        // Positions spread along the path and ages staggered by k / n: with n = 4, particle 1 sits
        // a quarter along and starts 0.75 step old.
        p->position = Lerp(start, end, float(k) / float(n));
        p->velocity = inherited;
        p->age = step - step * float(k) / float(n);
        // Cleared on the first spawn, so only one particle per Reset carries the break flag.
        if (m_restart)
        {
            p->flags |= PARTICLE_TRAIL_BREAK;
            m_restart = false;
        }
        for (const auto& initializer : def.initializers)
            initializer->Apply(frame, p, 1, step);
        // Lets a subclass bind per-slot state, as CEmittersEmitterInst does with its sub-emitter.
        OnParticleSpawned(m_pool.IndexOf(p));
    }
}

void CSingleEmitterInst::ApplyModifiers(float step)
{
    const CSingleEmitter& def = Def();
    SParticle* particles = m_pool.Data();
    const uint32_t count = m_pool.GetCount();
    const STransform frame = def.attachedParticles ? IdentityTransform() : m_current;
    // Bounds start inverted, so the first particle sets both corners.
    SVector3 lo = V3(kLimit, kLimit, kLimit), hi = V3(-kLimit, -kLimit, -kLimit);
    float largest = 0;
    // Block by block, so that a block stays in the cache through every
    // modifier and the bounds; no modifier looks at another particle, so the
    // result is the same as whole passes.
    for (uint32_t first = 0; first < count; first += kModifierBlock)
    {
        const uint32_t n = std::min(kModifierBlock, count - first);
        for (const auto& modifier : def.modifiers)
            modifier->Apply(frame, particles + first, n, step);
        // World positions and bounds; whatever a modifier did, the values stay finite.
        for (uint32_t i = first; i < first + n; ++i)
        {
            SParticle& p = particles[i];
            // One test for the six values that are drawn; the rare particle
            // out of range (or NaN) is clamped. A wild velocity only matters
            // once it reaches the position, which is caught here.
            const bool sane = std::fabs(p.position.x) <= kLimit && std::fabs(p.position.y) <= kLimit &&
                              std::fabs(p.position.z) <= kLimit && std::fabs(p.size.x) <= kLimit &&
                              std::fabs(p.size.y) <= kLimit && std::fabs(p.size.z) <= kLimit;
            if (!sane)
            {
                p.position = Clamp(p.position);
                p.velocity = Clamp(p.velocity);
                p.size = Clamp(p.size);
            }
            // Attached particles are carried into world space by the current transform and clamped
            // again; free ones already hold world positions.
            p.worldPosition =
                def.attachedParticles ? Clamp(TransformParticlePoint(m_current, p.position)) : p.position;
            lo = V3(std::min(lo.x, p.worldPosition.x), std::min(lo.y, p.worldPosition.y),
                    std::min(lo.z, p.worldPosition.z));
            hi = V3(std::max(hi.x, p.worldPosition.x), std::max(hi.y, p.worldPosition.y),
                    std::max(hi.z, p.worldPosition.z));
            largest = std::max(largest,
                               std::max(std::fabs(p.size.x), std::max(std::fabs(p.size.y), std::fabs(p.size.z))));
        }
    }
    // An empty pool leaves no box, which MergeBox then ignores. The box grows by half the largest
    // size component each way; e.g. sizes up to 2 widen it by 1.
    m_hasBox = count > 0;
    if (m_hasBox)
    {
        const SVector3 grow = V3(largest, largest, largest) * 0.5f;
        m_box.min = lo - grow;
        m_box.max = hi + grow;
    }
}

// Runs after ApplyModifiers, so the on-death box merges into the box just rebuilt instead of being
// overwritten. Stopping here, once life runs out, starts the on-death tree in the same step.
void CSingleEmitterInst::UpdateChildrenAndLife(float step)
{
    if (!IsAlive()) Stop();
    if (m_deathRunning)
    {
        m_death->Update(step, m_current);
        MergeBox(m_death);
    }
}

// --- Particle emitter -----------------------------------------------------

CParticleEmitterInst::CParticleEmitterInst(const CParticleEmitter* definition, CParticleSystemManager* manager)
    : CSingleEmitterInst(definition, manager)
{
}

// Sort buffers are sized once to capacity, and only for sorted emitters.
bool CParticleEmitterInst::Init()
{
    if (!CSingleEmitterInst::Init()) return false;
    if (ParticleDef().sort != PARTICLE_SORT_NONE)
    {
        m_keys.resize(size_t(ParticleDef().maxParticles));
        m_order.resize(size_t(ParticleDef().maxParticles));
    }
    return true;
}

// Sorts at most once per frame number, so repeated Prepare calls in a frame reuse the order.
// m_order holds pool indices; the particles themselves are not moved.
void CParticleEmitterInst::Sort(uint32_t frame)
{
    if (ParticleDef().sort == PARTICLE_SORT_NONE || (m_sorted && frame == m_sortFrame)) return;
    m_sorted = true;
    m_sortFrame = frame;
    const SParticle* particles = m_pool.Data();
    const uint32_t count = m_pool.GetCount();
    SCameraDepth depth = m_manager ? m_manager->GetCameraDepth() : SCameraDepth();
    for (uint32_t i = 0; i < count; ++i)
    {
        m_keys[i] = ParticleDef().sort == PARTICLE_SORT_DEPTH ? depth(particles[i].worldPosition) : -particles[i].age;
        m_order[i] = i;
    }
    // Farthest (or youngest first for AGE: the oldest on top) in descending key order.
    std::stable_sort(m_order.begin(), m_order.begin() + count,
                     [this](uint32_t a, uint32_t b) { return m_keys[a] > m_keys[b]; });
}

// m_drawCount is set only when the manager accepts the submission; an empty pool or no manager
// draws nothing.
void CParticleEmitterInst::Prepare()
{
    CSingleEmitterInst::Prepare();
    m_drawCount = 0;
    const uint32_t count = m_pool.GetCount();
    if (count == 0 || !m_manager) return;
    Sort(m_manager->GetFrameNumber());
    if (m_manager->SubmitEmitter(this, ParticleDef())) m_drawCount = count;
}

// Encloses the box: centre at its middle, radius half its diagonal; a box from 0,0,0 to 2,2,1
// gives radius 1.5.
SSphere CParticleEmitterInst::GetWorldSphere()
{
    SSphere sphere;
    sphere.center = (m_box.min + m_box.max) * 0.5f;
    sphere.radius = Length(m_box.max - m_box.min) * 0.5f;
    return sphere;
}

// m_savedLighting and m_savedFog are passed to both BeginEmitterDraw and EndEmitterDraw, so
// BeginMesh and EndMesh must be called in pairs.
void CParticleEmitterInst::BeginMesh(uint32_t)
{
    if (m_manager) m_manager->BeginEmitterDraw(ParticleDef(), m_savedLighting, m_savedFog);
}

void CParticleEmitterInst::EndMesh(uint32_t)
{
    if (m_manager) m_manager->EndEmitterDraw(m_savedLighting, m_savedFog);
}

void CParticleEmitterInst::BindMeshGeometry(uint32_t)
{
    if (m_manager) m_manager->BindWorld();
}

void CParticleEmitterInst::DrawPart(uint32_t, uint32_t)
{
    Draw(true);
}

void CParticleEmitterInst::DrawPartGeometry(uint32_t, uint32_t)
{
    Draw(false);
}

// The single-part Begin, draw and End sequence in one call.
void CParticleEmitterInst::DrawAll()
{
    BeginMesh(0);
    DrawPart(0, 0);
    EndMesh(0);
}

void CParticleEmitterInst::DrawAllGeometry()
{
    BindMeshGeometry(0);
    DrawPartGeometry(0, 0);
}

// Only the textured pass binds the emitter's textures; the order array is passed only for sorted
// emitters, null otherwise.
void CParticleEmitterInst::Draw(bool textured)
{
    const CParticleEmitter& def = ParticleDef();
    if (!def.renderer || m_pool.GetCount() == 0) return;
    if (textured && m_manager) m_manager->BindEmitterTextures(def);
    const uint32_t* order = def.sort != PARTICLE_SORT_NONE ? m_order.data() : nullptr;
    def.renderer->Render(m_pool.Data(), m_pool.GetCount(), def.mapping, m_current, m_color, order);
}

// --- Emitters emitter -----------------------------------------------------

CEmittersEmitterInst::CEmittersEmitterInst(const CEmittersEmitter* definition, CParticleSystemManager* manager)
    : CSingleEmitterInst(definition, manager)
{
}

CEmittersEmitterInst::~CEmittersEmitterInst()
{
    for (CBaseEmitterInst* sub : m_sub)
        if (sub) sub->Release();
}

// One archetype instance per particle slot, all made up front, so spawning never allocates. On a
// failure the remaining slots stay null and the destructor releases those made.
bool CEmittersEmitterInst::Init()
{
    if (!CSingleEmitterInst::Init()) return false;
    const auto* def = static_cast<const CEmittersEmitter*>(m_definition);
    m_sub.assign(size_t(def->maxParticles), nullptr);
    for (CBaseEmitterInst*& sub : m_sub)
    {
        sub = Create(def->archetype.get(), m_manager);
        if (!sub) return false;
    }
    return true;
}

// With WAIT_PARTICLES, a particle whose sub-emitter still holds particles is kept and that
// sub-emitter is killed, so the slot frees only once its particles are gone.
bool CEmittersEmitterInst::OnParticleExpired(uint32_t slot)
{
    CBaseEmitterInst* sub = m_sub[slot];
    if (Def().waitParticles && sub->GetParticleCount() > 0)
    {
        sub->Kill(); // no more emission; its particles live out their lives
        return false;
    }
    return true;
}

// Reuses the slot's instance; Reset clears whatever its previous particle left.
void CEmittersEmitterInst::OnParticleSpawned(uint32_t slot)
{
    m_sub[slot]->Reset();
    m_sub[slot]->SetState(EMITTER_ACTIVE);
}

// Swapping rather than copying keeps each sub-emitter owned by exactly one slot as compaction
// moves particles.
void CEmittersEmitterInst::OnParticleMoved(uint32_t from, uint32_t to)
{
    std::swap(m_sub[from], m_sub[to]);
}

// Each live particle's world position and rotation become the parent transform of its sub-emitter,
// whose box then merges into this one.
void CEmittersEmitterInst::ApplyModifiers(float step)
{
    CSingleEmitterInst::ApplyModifiers(step);
    const SParticle* particles = m_pool.Data();
    for (uint32_t i = 0; i < m_pool.GetCount(); ++i)
    {
        STransform t;
        t.position = particles[i].worldPosition;
        t.rotation = ParticleEulerToQuat(particles[i].rotation);
        m_sub[i]->Update(step, t);
        MergeBox(m_sub[i]);
    }
}

uint32_t CEmittersEmitterInst::GetParticleCount() const
{
    uint32_t total = CSingleEmitterInst::GetParticleCount();
    for (uint32_t i = 0; i < m_pool.GetCount(); ++i)
        total += m_sub[i]->GetParticleCount();
    return total;
}

bool CEmittersEmitterInst::HasAnything() const
{
    return CSingleEmitterInst::HasAnything();
}

// m_drawCount is reset after the base Prepare and summed from the live slots' sub-emitters.
void CEmittersEmitterInst::Prepare()
{
    CSingleEmitterInst::Prepare();
    m_drawCount = 0;
    for (uint32_t i = 0; i < m_pool.GetCount(); ++i)
    {
        m_sub[i]->Prepare();
        m_drawCount += m_sub[i]->GetDrawCount();
    }
}

// --- Group ----------------------------------------------------------------

CEmittersGroupInst::CEmittersGroupInst(const CEmittersGroup* definition, CParticleSystemManager* manager)
    : CBaseEmitterInst(definition, manager)
{
}

CEmittersGroupInst::~CEmittersGroupInst()
{
    for (CBaseEmitterInst* child : m_children)
        child->Release();
}

bool CEmittersGroupInst::Init()
{
    const auto* def = static_cast<const CEmittersGroup*>(m_definition);
    m_children.reserve(def->children.size());
    for (const auto& child : def->children)
    {
        CBaseEmitterInst* made = Create(child.get(), m_manager);
        if (!made) return false;
        m_children.push_back(made);
    }
    return true;
}

void CEmittersGroupInst::Reset()
{
    CBaseEmitterInst::Reset();
    for (CBaseEmitterInst* child : m_children)
        child->Reset();
}

void CEmittersGroupInst::Kill()
{
    CBaseEmitterInst::Kill();
    for (CBaseEmitterInst* child : m_children)
        child->Kill();
}

// A group with no children is alive until killed; otherwise it lives while any child does.
bool CEmittersGroupInst::IsAlive() const
{
    if (m_killed) return false;
    if (m_children.empty()) return true;
    for (CBaseEmitterInst* child : m_children)
        if (child->IsAlive()) return true;
    return false;
}

// A non-empty group answers only from its children; an empty one answers from its own state.
bool CEmittersGroupInst::HasAnything() const
{
    for (CBaseEmitterInst* child : m_children)
        if (child->HasAnything()) return true;
    return m_children.empty() && CBaseEmitterInst::HasAnything();
}

void CEmittersGroupInst::Stop()
{
    CBaseEmitterInst::Stop();
    for (CBaseEmitterInst* child : m_children)
        child->Stop();
}

void CEmittersGroupInst::SetState(int32_t state)
{
    CBaseEmitterInst::SetState(state);
    for (CBaseEmitterInst* child : m_children)
        child->SetState(state);
}

// The multiplier, like the life below, goes only to the children; a group holds no particles of
// its own.
void CEmittersGroupInst::SetEmissionRateMultiplier(float multiplier)
{
    for (CBaseEmitterInst* child : m_children)
        child->SetEmissionRateMultiplier(multiplier);
}

void CEmittersGroupInst::SetLife(float life)
{
    for (CBaseEmitterInst* child : m_children)
        child->SetLife(life);
}

uint32_t CEmittersGroupInst::GetParticleCount() const
{
    uint32_t total = 0;
    for (CBaseEmitterInst* child : m_children)
        total += child->GetParticleCount();
    return total;
}

void CEmittersGroupInst::Prepare()
{
    m_drawCount = 0;
    for (CBaseEmitterInst* child : m_children)
    {
        child->Prepare();
        m_drawCount += child->GetDrawCount();
    }
}

// Groups do not sub-step: each child gets the whole dt and splits it itself. The box is cleared
// first, so only this frame's child boxes count.
void CEmittersGroupInst::Update(float dt, const STransform& parent)
{
    dt = BeginUpdate(dt, parent);
    m_hasBox = false;
    if (m_state != EMITTER_PAUSED && UpdatesAllowed()) m_elapsed += dt;
    for (CBaseEmitterInst* child : m_children)
    {
        child->Update(dt, m_current);
        MergeBox(child);
    }
    // The group's own state follows its children: stopped when all are.
    bool anyRunning = false;
    for (CBaseEmitterInst* child : m_children)
        anyRunning |= child->GetState() != EMITTER_STOPPED;
    if (!m_children.empty() && !anyRunning) m_state = EMITTER_STOPPED;
    m_previous = m_current;
}
} // namespace Engine
