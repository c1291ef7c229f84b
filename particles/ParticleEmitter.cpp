/*
 * Reads the emitter tree from definition blocks. BuildEmitterList turns an EMITTERS list into one
 * emitter or an implicit group, and BuildEmitter picks the class by EMITTER_TYPE. Each class's
 * Load chains to its base's Load before reading its own keys, and recurses through
 * BuildEmitterList with depth plus one for ON_DEATH_EMITTER and EMITTER_ARQUETYPE. Reset restores
 * defaults before Load, and Unload drops sub-trees and modifiers and gives back the renderer
 * reference and textures. After loading, GetTreeCapacity sums particles over the tree with
 * saturating arithmetic, so a tree above kMaxTreeParticles or deeper than kMaxDepth is refused.
 */
#include "particles/ParticleEmitter.h"

#include "engine/device/RenderTypes.h"
#include "particles/ParticleRenderer.h"

#include <algorithm>
#include <cstring>

namespace Engine
{
namespace
{
// Any value other than SPACE, including a missing key, gives TIME mode.
int32_t ReadMode(const CDefBlock& block, const char* key)
{
    return std::strcmp(block.GetString(key, "TIME"), "SPACE") == 0 ? EMITTER_MODE_SPACE : EMITTER_MODE_TIME;
}

// Saturates at just over the limit, so nested sub-emitters cannot overflow.
uint64_t CapAdd(uint64_t a, uint64_t b)
{
    // Every caller passes values already capped at kMaxTreeParticles + 1, so a + b cannot wrap,
    // and an over-limit total stays over the limit for the caller's check.
    return std::min(a + b, CBaseEmitter::kMaxTreeParticles + 1);
}

uint64_t CapMul(uint64_t a, uint64_t b)
{
    if (a == 0 || b == 0) return 0;
    // Bails out before multiplying when the product must pass the cap, so a * b is only formed for
    // small values. E.g. with b = 4 the bound is 262145 / 4 + 1 = 65537, so a = 65535 passes and
    // gives 262140, just under the 262144 limit.
    if (a > (CBaseEmitter::kMaxTreeParticles + 1) / b + 1) return CBaseEmitter::kMaxTreeParticles + 1;
    return std::min(a * b, CBaseEmitter::kMaxTreeParticles + 1);
}

// Builds each child entry of list in order, as initializers or as modifiers (given light). The
// first unknown or failing entry fails the whole list, and the entries already built stay in out.
// An empty list adds nothing and succeeds.
bool LoadModifierList(const CDefBlock& list, bool initializers, IParticleLight* light,
                      std::vector<std::unique_ptr<IParticleModifier>>& out)
{
    for (uint32_t i = 0; i < list.GetChildCount(); ++i)
    {
        CDefBlock entry = list.GetChildAt(i);
        const char* name = entry.GetString("NAME", "");
        CDefBlock params = entry.GetChild("PARAMS");
        std::unique_ptr<IParticleModifier> made =
            initializers ? CreateInitializer(FindInitializerKind(name), params)
                         : CreateModifier(FindModifierKind(name), params, light);
        if (!made) return false;
        out.push_back(std::move(made));
    }
    return true;
}

// Unknown names fall back to no sorting rather than failing.
int32_t ReadSort(const CDefBlock& block)
{
    const char* value = block.GetString("SORT", "NONE");
    if (std::strcmp(value, "DEPTH") == 0) return PARTICLE_SORT_DEPTH;
    if (std::strcmp(value, "AGE") == 0) return PARTICLE_SORT_AGE;
    return PARTICLE_SORT_NONE;
}

// An unrecognised name gives UNKNOW, distinct from an explicit NULL; CParticleEmitter::Load
// refuses both.
int32_t ReadRenderer(const CDefBlock& block)
{
    const char* value = block.GetString("RENDERER", "NULL");
    if (std::strcmp(value, "BILLBOARD") == 0) return PARTICLE_RENDERER_BILLBOARD;
    if (std::strcmp(value, "TRAIL") == 0) return PARTICLE_RENDERER_TRAIL;
    if (std::strcmp(value, "NULL") == 0) return PARTICLE_RENDERER_NULL;
    return PARTICLE_RENDERER_UNKNOW;
}
} // namespace

// Linear, exact, case-sensitive lookup in a fixed name table; out is written only on a match.
bool ParseBlendFactor(const char* name, uint32_t& out)
{
    struct SName
    {
        const char* name;
        uint32_t factor;
    };
    static const SName names[] = {{"ZERO", BLEND_ZERO},
                                  {"ONE", BLEND_ONE},
                                  {"SRC_COLOR", BLEND_DST_COLOR},
                                  {"INV_SRC_COLOR", BLEND_INV_DST_COLOR},
                                  {"SRC_ALPHA", BLEND_SRC_ALPHA},
                                  {"INV_SRC_ALPHA", BLEND_INV_SRC_ALPHA},
                                  {"DST_ALPHA", BLEND_DST_ALPHA},
                                  {"INV_DST_ALPHA", BLEND_INV_DST_ALPHA},
                                  {"DST_COLOR", BLEND_DST_COLOR},
                                  {"INV_DST_COLOR", BLEND_INV_DST_COLOR}};
    for (const SName& n : names)
        if (std::strcmp(name, n.name) == 0)
        {
            out = n.factor;
            return true;
        }
    return false;
}

// Cells are numbered row by row from the top-left of the mapped region, with v counting down from
// 1, and subTexture wraps around the grid. E.g. 4 columns, 2 rows, scale 1, offset 0 and s = 5
// give column 1, row 1, u from 0.25 to 0.5 and v from 0.5 to 0; s = 13 lands on the same cell.
SAtlasCell GetAtlasCell(const SMappingInfo& m, uint32_t s, uint32_t flags)
{
    // max(1, ..) also protects a mapping built without Load's clamping from a zero or negative
    // grid.
    const uint32_t columns = uint32_t(std::max(1, m.columns)), rows = uint32_t(std::max(1, m.rows));
    const float width = m.scaleX / float(columns), height = m.scaleY / float(rows);
    const uint32_t column = s % columns, row = (s / columns) % rows;
    SAtlasCell cell;
    cell.u0 = m.offsetX + float(column) * width;
    cell.u1 = cell.u0 + width;
    cell.v0 = 1 - m.offsetY - float(row) * height;
    cell.v1 = cell.v0 - height;
    if (flags & PARTICLE_FLIP_X) std::swap(cell.u0, cell.u1);
    if (flags & PARTICLE_FLIP_Y) std::swap(cell.v0, cell.v1);
    return cell;
}

void CBaseEmitter::Reset()
{
    relativePosition = V3(0, 0, 0);
    timeMode = EMITTER_MODE_TIME;
}

// Always succeeds; the context and depth are unused at this level.
bool CBaseEmitter::Load(const CDefBlock& block, IParticleLoadContext*, uint32_t)
{
    relativePosition = V3(ReadParam(block, "RELATIVE_POS_X", 0), ReadParam(block, "RELATIVE_POS_Y", 0),
                          ReadParam(block, "RELATIVE_POS_Z", 0));
    timeMode = ReadMode(block, "TIME_MODE");
    return true;
}

// Unload is virtual, so on a CParticleEmitter it also releases the renderer and textures before
// the defaults return. A reused emitter therefore never keeps an older tree.
void CSingleEmitter::Reset()
{
    CBaseEmitter::Reset();
    Unload();
    maxParticles = 100;
    emitRate = 0.25f;
    waitParticles = true;
    attachedParticles = false;
    life = -1;
    delay = 0;
    parentVelocityScale = 0;
    emitMode = EMITTER_MODE_TIME;
}

// Base keys are read first, then the emission keys. A missing ON_DEATH_EMITTER is fine, but one
// that builds nothing fails the load. Because of &&, the modifiers are not read once the
// initializers fail.
bool CSingleEmitter::Load(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth)
{
    if (!CBaseEmitter::Load(block, ctx, depth)) return false;
    // Clamped to 1..kMaxCapacity, so a pool always has at least one slot; e.g. 0 becomes 1 and
    // 100000 becomes 65535.
    maxParticles = std::clamp(block.GetInt("MAX_PARTICLES", 100), 1, kMaxCapacity);
    emitRate = ReadParam(block, "EMIT_RATE", 0.25f);
    waitParticles = block.GetBool("WAIT_PARTICLES", true);
    attachedParticles = block.GetBool("ATTACHED_PARTICLES", false);
    // A negative LIFE, the default, means the instance never expires by elapsed time.
    life = ReadParam(block, "LIFE", -1);
    delay = ReadParam(block, "DELAY", 0);
    parentVelocityScale = ReadParam(block, "PARENT_VELOCITY_SCALE", 0);
    emitMode = ReadMode(block, "EMIT_MODE");
    CDefBlock death = block.GetChild("ON_DEATH_EMITTER");
    if (death.IsValid())
    {
        // depth + 1 counts this nesting toward kMaxDepth.
        onDeath = BuildEmitterList(death.GetChild("EMITTERS"), ctx, depth + 1);
        if (!onDeath) return false;
    }
    return LoadModifierList(block.GetChild("INITIALIZERS"), true, ctx, initializers) &&
           LoadModifierList(block.GetChild("MODIFIERS"), false, ctx, modifiers);
}

// Own pool plus the on-death tree, saturating; e.g. 100 with a 50-particle on-death tree gives
// 150.
uint64_t CSingleEmitter::GetTreeCapacity() const
{
    return CapAdd(uint64_t(maxParticles), onDeath ? onDeath->GetTreeCapacity() : 0);
}

void CSingleEmitter::Unload()
{
    onDeath.reset();
    initializers.clear();
    modifiers.clear();
}

void CParticleEmitter::Reset()
{
    CSingleEmitter::Reset();
    sort = PARTICLE_SORT_NONE;
    mapping = SMappingInfo();
    rendererKind = PARTICLE_RENDERER_BILLBOARD;
    material = SParticleMaterial();
}

bool CParticleEmitter::Load(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth)
{
    if (!CSingleEmitter::Load(block, ctx, depth)) return false;
    // Kept so that Unload returns textures to the same context that acquired them.
    m_ctx = ctx;
    sort = ReadSort(block);
    CDefBlock map = block.GetChild("MAPPING_INFO");
    mapping.offsetX = ReadParam(map, "OFFSET_X", 0);
    mapping.offsetY = ReadParam(map, "OFFSET_Y", 0);
    mapping.scaleX = ReadParam(map, "SCALE_X", 1);
    mapping.scaleY = ReadParam(map, "SCALE_Y", 1);
    // A grid of no rows or columns would divide by 0: it counts as one cell.
    mapping.rows = std::clamp(map.GetInt("ROWS", 1), 1, 256);
    mapping.columns = std::clamp(map.GetInt("COLUMNS", 1), 1, 256);
    rendererKind = ReadRenderer(block);
    // Only billboard and trail renderers make a drawable emitter; NULL and unknown renderer names
    // refuse the block.
    if (rendererKind != PARTICLE_RENDERER_BILLBOARD && rendererKind != PARTICLE_RENDERER_TRAIL) return false;
    material.noDof = block.GetBool("NO_DOF", true);
    material.noFog = block.GetBool("NO_FOG", false);
    material.noZTest = block.GetBool("NO_Z_TEST", false);
    // An unknown blend name fails the load; missing keys default to the SRC_ALPHA and
    // INV_SRC_ALPHA names.
    if (!ParseBlendFactor(block.GetString("SRC_BLEND", "SRC_ALPHA"), material.blendSource) ||
        !ParseBlendFactor(block.GetString("DST_BLEND", "INV_SRC_ALPHA"), material.blendDestination))
        return false;
    // ONE over ZERO writes the source unchanged, so blending is switched off only for that exact
    // pair.
    material.blending = !(material.blendSource == BLEND_ONE && material.blendDestination == BLEND_ZERO);
    // Without a context nothing is acquired: the renderer stays null and the texture handles stay
    // -1, yet every key above has still been checked.
    if (ctx)
    {
        renderer = ctx->GetRenderer(rendererKind);
        if (block.HasKey("TEXTURE")) material.texture = ctx->AcquireTexture(block.GetString("TEXTURE", ""));
        if (block.HasKey("DISTORSION_TEXTURE"))
            material.distortionTexture = ctx->AcquireTexture(block.GetString("DISTORSION_TEXTURE", ""));
    }
    // Follows the key's presence, not whether a texture was acquired, so the flag is set even with
    // no context.
    material.distortion = block.HasKey("DISTORSION_TEXTURE");
    return true;
}

// The renderer and handles are nulled and set to -1 after release, so a second Unload, from Reset
// or the destructor, releases nothing twice.
void CParticleEmitter::Unload()
{
    CSingleEmitter::Unload();
    if (renderer) renderer->Release();
    renderer = nullptr;
    if (m_ctx)
    {
        if (material.texture != -1) m_ctx->ReleaseTexture(material.texture);
        if (material.distortionTexture != -1) m_ctx->ReleaseTexture(material.distortionTexture);
    }
    material.texture = material.distortionTexture = -1;
}

// An archetype is required: when EMITTER_ARQUETYPE has no EMITTERS that build, the whole emitter
// fails.
bool CEmittersEmitter::Load(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth)
{
    if (!CSingleEmitter::Load(block, ctx, depth)) return false;
    archetype = BuildEmitterList(block.GetChild("EMITTER_ARQUETYPE").GetChild("EMITTERS"), ctx, depth + 1);
    return archetype != nullptr;
}

// Each of its maxParticles particles carries a whole archetype instance, so the archetype's
// capacity is multiplied. E.g. 100 particles over a 50-particle archetype, plus its own 100, give
// 5100.
uint64_t CEmittersEmitter::GetTreeCapacity() const
{
    uint64_t own = CSingleEmitter::GetTreeCapacity();
    return CapAdd(own, CapMul(uint64_t(maxParticles), archetype ? archetype->GetTreeCapacity() : 0));
}

void CEmittersEmitter::Unload()
{
    CSingleEmitter::Unload();
    archetype.reset();
}

uint64_t CEmittersGroup::GetTreeCapacity() const
{
    uint64_t total = 0;
    for (const auto& child : children)
        total = CapAdd(total, child->GetTreeCapacity());
    return total;
}

// Depth is checked before allocating, so a deeply nested file stops recursing. An unknown type, a
// failed allocation, a failed load or an oversized tree gives null, and the unique_ptr frees the
// partly loaded emitter.
std::unique_ptr<CBaseEmitter> BuildEmitter(const CDefBlock& block, IParticleLoadContext* ctx, uint32_t depth)
{
    if (depth > CBaseEmitter::kMaxDepth) return nullptr;
    const char* type = block.GetString("EMITTER_TYPE", "");
    std::unique_ptr<CBaseEmitter> emitter;
    if (std::strcmp(type, "PARTICLES") == 0)
        emitter.reset(new (std::nothrow) CParticleEmitter());
    else if (std::strcmp(type, "EMITTERS") == 0)
        emitter.reset(new (std::nothrow) CEmittersEmitter());
    else if (std::strcmp(type, "GROUP") == 0)
        emitter.reset(new (std::nothrow) CEmittersGroup());
    if (!emitter) return nullptr;
    // Reset before Load, so every field starts at its default whatever keys the block lacks.
    emitter->Reset();
    if (!emitter->Load(block, ctx, depth) || emitter->GetTreeCapacity() > CBaseEmitter::kMaxTreeParticles)
        return nullptr;
    return emitter;
}

std::unique_ptr<CBaseEmitter> BuildEmitterList(const CDefBlock& list, IParticleLoadContext* ctx, uint32_t depth)
{
    const uint32_t count = list.GetChildCount();
    if (count == 0 || depth > CBaseEmitter::kMaxDepth) return nullptr;
    // A list of one returns its block's emitter directly, so a failing block fails the list.
    if (count == 1) return BuildEmitter(list.GetChildAt(0), ctx, depth);
    std::unique_ptr<CEmittersGroup> group(new (std::nothrow) CEmittersGroup());
    if (!group) return nullptr;
    group->Reset();
    // The implicit group reads RELATIVE_POS_* and TIME_MODE from the list block itself; this Load
    // always succeeds.
    group->CBaseEmitter::Load(list, ctx, depth);
    for (uint32_t i = 0; i < count; ++i)
        if (auto child = BuildEmitter(list.GetChildAt(i), ctx, depth)) group->children.push_back(std::move(child));
    // Rechecked because each child passed alone but their sum may not. E.g. five children of 60000
    // give 300000, over 262144.
    if (group->children.empty() || group->GetTreeCapacity() > CBaseEmitter::kMaxTreeParticles) return nullptr;
    return group;
}
} // namespace Engine
