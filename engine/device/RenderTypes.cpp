/*
 * Builds the device records and compares them for the state cache. Integer codes are compared
 * exactly and floats within kValueEpsilon. GetVertexLayout derives attribute offsets from the
 * format flags.
 */
#include "engine/device/RenderTypes.h"

#include <cmath>

namespace Engine
{
bool ViewportsEqual(const SViewport& a, const SViewport& b)
{
    // The pixel rectangle must match exactly; only the depth range uses the tolerance.
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           std::fabs(a.minZ - b.minZ) <= kValueEpsilon && std::fabs(a.maxZ - b.maxZ) <= kValueEpsilon;
}

SVertexLayout GetVertexLayout(uint32_t format)
{
    SVertexLayout layout;
    uint32_t offset = 0;
    // Each present attribute takes the next offset in flag order. Example: VF_POSITION | VF_NORMAL
    // | VF_COLOR | VF_TEXCOORD0 gives position 0, normal 12, colour 24, set 0 at 28 and stride 36.
    // Adding both bone flags moves the normal to 32 and the stride to 56. Absent attributes keep
    // -1.
    if (format & VF_POSITION)
    {
        layout.position = int32_t(offset);
        offset += 12;
    }
    // Bone data only widens the stride; the layout has no offset field for it.
    if (format & VF_BONE_INDICES) offset += 4;
    if (format & VF_BONE_WEIGHTS) offset += 16;
    if (format & VF_NORMAL)
    {
        layout.normal = int32_t(offset);
        offset += 12;
    }
    if (format & VF_COLOR)
    {
        layout.color = int32_t(offset);
        offset += 4;
    }
    // VF_TEXCOORD0 shifted by set gives 0x100, 0x200, 0x400 and 0x800, one flag per coordinate
    // set. Flags outside the listed ones add nothing.
    for (int set = 0; set < 4; ++set)
        if (format & (VF_TEXCOORD0 << set))
        {
            layout.texCoord[set] = int32_t(offset);
            offset += 8;
        }
    layout.stride = offset;
    return layout;
}

STextureStageOp STextureStageOp::Make(uint32_t colorOp, uint32_t ca, uint32_t cb, uint32_t cc,
                                      uint32_t alphaOp, uint32_t aa, uint32_t ab, uint32_t ac, uint32_t unit,
                                      uint32_t colorScale)
{
    // alphaScale, flags and the reserved words are not parameters here and keep their defaults.
    STextureStageOp op;
    op.colorOp = colorOp;
    op.colorA = ca;
    op.colorB = cb;
    op.colorC = cc;
    op.colorScale = colorScale;
    op.alphaOp = alphaOp;
    op.alphaA = aa;
    op.alphaB = ab;
    op.alphaC = ac;
    op.unit = unit;
    return op;
}

STextureStageOp STextureStageOp::Default(uint32_t unit)
{
    return Make(STAGE_MODULATE, CI_VERTEX, CI_TEXTURE, CI_VERTEX, STAGE_MODULATE, AI_VERTEX, AI_TEXTURE,
                AI_VERTEX, unit);
}

STextureStageOp STextureStageOp::Disabled(uint32_t unit)
{
    return Make(STAGE_DISABLE, CI_VERTEX, CI_VERTEX, CI_VERTEX, STAGE_DISABLE, AI_VERTEX, AI_VERTEX,
                AI_VERTEX, unit);
}

bool StageOpsEqual(const STextureStageOp& a, const STextureStageOp& b)
{
    // Every field is compared, including flags and reserved words, so two ops that differ only
    // there count as different.
    return a.colorOp == b.colorOp && a.colorA == b.colorA && a.colorB == b.colorB && a.colorC == b.colorC &&
           a.colorScale == b.colorScale && a.alphaOp == b.alphaOp && a.alphaA == b.alphaA &&
           a.alphaB == b.alphaB && a.alphaC == b.alphaC && a.alphaScale == b.alphaScale && a.unit == b.unit &&
           a.flags[0] == b.flags[0] && a.flags[1] == b.flags[1] && a.reserved0 == b.reserved0 &&
           a.reserved1 == b.reserved1;
}

STexGen STexGen::Make(uint32_t sourceSet, uint32_t kind, float p0, float p1, float p2, float p3)
{
    STexGen gen;
    gen.sourceSet = sourceSet;
    gen.kind = kind;
    gen.p[0] = p0;
    gen.p[1] = p1;
    gen.p[2] = p2;
    gen.p[3] = p3;
    return gen;
}

bool TexGensEqual(const STexGen& a, const STexGen& b)
{
    // Source set and kind must match exactly; each of the four parameters may differ by up to
    // kValueEpsilon.
    if (a.sourceSet != b.sourceSet || a.kind != b.kind) return false;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.p[i] - b.p[i]) > kValueEpsilon) return false;
    return true;
}

bool FogsEqual(const SFogParams& a, const SFogParams& b)
{
    return a.type == b.type && std::fabs(a.start - b.start) <= kValueEpsilon &&
           std::fabs(a.end - b.end) <= kValueEpsilon && ColorsEqual(a.color, b.color);
}
} // namespace Engine
