#pragma once
// The device's records and numeric codes. The codes are stored in data files
// (models, materials, particle systems), so their numbering is part of the
// file formats; the device translates them to GL only when it issues calls.

#include "engine/device/Color.h"

#include <cstdint>

namespace Engine
{
// x, y, width, height in pixels with the origin at the top-left of the current
// target and y growing downward; depth range near .. far.
struct SViewport
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};
bool ViewportsEqual(const SViewport& a, const SViewport& b);

// Vertex-format flags; attributes are packed in this order.
enum EVertexFormat : uint32_t
{
    VF_POSITION = 0x002,     // 3 floats
    VF_BONE_INDICES = 0x004, // 4 bytes, stride only
    VF_BONE_WEIGHTS = 0x008, // 4 floats, stride only
    VF_NORMAL = 0x010,       // 3 floats
    VF_COLOR = 0x020,        // 4 bytes R G B A
    VF_TEXCOORD0 = 0x100,    // 2 floats each
    VF_TEXCOORD1 = 0x200,
    VF_TEXCOORD2 = 0x400,
    VF_TEXCOORD3 = 0x800
};

// Where each attribute lies inside one vertex of a format.
struct SVertexLayout
{
    uint32_t stride = 0;
    int32_t position = -1, normal = -1, color = -1;
    int32_t texCoord[4] = {-1, -1, -1, -1};
};
SVertexLayout GetVertexLayout(uint32_t format);

enum EPrimitive : uint32_t
{
    PRIM_QUADS = 0x80,
    PRIM_TRIANGLES = 0x90,
    PRIM_TRIANGLE_STRIP = 0x98,
    PRIM_TRIANGLE_FAN = 0xA0,
    PRIM_LINES = 0xA8,
    PRIM_LINE_STRIP = 0xB0,
    PRIM_POINTS = 0xB8
};

enum EBlendFactor : uint32_t
{
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_DST_COLOR = 2, // as destination: source colour
    BLEND_INV_DST_COLOR = 3,
    BLEND_SRC_ALPHA = 4,
    BLEND_INV_SRC_ALPHA = 5,
    BLEND_DST_ALPHA = 6,
    BLEND_INV_DST_ALPHA = 7
};

enum EDepthFunc : uint32_t
{
    DEPTH_NEVER = 0,
    DEPTH_LESS = 1,
    DEPTH_EQUAL = 2,
    DEPTH_LEQUAL = 3,
    DEPTH_GREATER = 4,
    DEPTH_NOTEQUAL = 5,
    DEPTH_GEQUAL = 6,
    DEPTH_ALWAYS = 7
};

enum ECullMode : uint32_t
{
    CULL_NONE = 0,
    CULL_FRONT = 1,
    CULL_BACK = 2,
    CULL_FRONT_AND_BACK = 3
};

// Combiner operations and inputs of a texture stage.
enum EStageOp : uint32_t
{
    STAGE_DISABLE = 0,
    STAGE_REPLACE = 1,
    STAGE_MODULATE = 2,
    STAGE_ADD = 3,
    STAGE_SUBTRACT = 4,
    STAGE_INTERPOLATE = 5
};
enum EColorInput : uint32_t
{
    CI_PREVIOUS = 0,
    CI_PREVIOUS_ALPHA = 1,
    CI_CONSTANT = 2,
    CI_CONSTANT_ALPHA = 3,
    CI_TEXTURE = 8,
    CI_TEXTURE_ALPHA = 9,
    CI_VERTEX = 10,
    CI_VERTEX_ALPHA = 11
};
enum EAlphaInput : uint32_t
{
    AI_PREVIOUS = 0,
    AI_CONSTANT = 1,
    AI_TEXTURE = 4,
    AI_VERTEX = 5
};
enum EStageScale : uint32_t
{
    SCALE_1 = 0,
    SCALE_2 = 1,
    SCALE_4 = 2,
    SCALE_HALF = 3
};

// Unit carried by stages that read no texture.
constexpr uint32_t kUntexturedUnit = 9;

struct STextureStageOp
{
    uint32_t colorOp = STAGE_DISABLE;
    uint32_t colorA = CI_VERTEX, colorB = CI_VERTEX, colorC = CI_VERTEX;
    uint32_t colorScale = SCALE_1;
    uint32_t reserved0 = 0;
    uint32_t alphaOp = STAGE_DISABLE;
    uint32_t alphaA = AI_VERTEX, alphaB = AI_VERTEX, alphaC = AI_VERTEX;
    uint32_t alphaScale = SCALE_1;
    uint32_t reserved1 = 0;
    uint32_t unit = 0;
    uint8_t flags[2] = {0, 0};

    // colour op (a, b, c) / alpha op (a, b, c) reading unit.
    static STextureStageOp Make(uint32_t colorOp, uint32_t ca, uint32_t cb, uint32_t cc, uint32_t alphaOp,
                                uint32_t aa, uint32_t ab, uint32_t ac, uint32_t unit,
                                uint32_t colorScale = SCALE_1);
    // Stage 0 after a reset: modulate (10, 8, 10) / modulate (5, 4, 5).
    static STextureStageOp Default(uint32_t unit);
    static STextureStageOp Disabled(uint32_t unit);
};
bool StageOpsEqual(const STextureStageOp& a, const STextureStageOp& b);

enum ETexGenKind : uint32_t
{
    TEXGEN_IDENTITY = 0,
    TEXGEN_SCROLL = 1,
    TEXGEN_ROTATE = 2,
    TEXGEN_PULSE = 3,
    TEXGEN_ROTATE_PULSE = 4,
    TEXGEN_FIXED = 5,
    TEXGEN_VIEW = 6,
    TEXGEN_PROJECTIVE = 7,
    TEXGEN_NONE = 8 // texture matrix left as it is
};

struct STexGen
{
    uint32_t sourceSet = 0; // texture-coordinate set 0 .. 3 of the vertex
    uint32_t kind = TEXGEN_NONE;
    float p[4] = {0, 0, 0, 0};

    static STexGen Make(uint32_t sourceSet, uint32_t kind, float p0 = 0, float p1 = 0, float p2 = 0,
                        float p3 = 0);
};
bool TexGensEqual(const STexGen& a, const STexGen& b);
inline bool IsViewDependent(uint32_t kind)
{
    return kind == TEXGEN_VIEW || kind == TEXGEN_PROJECTIVE;
}

enum EFogType : uint32_t
{
    FOG_NONE = 0,
    FOG_LINEAR = 1,
    FOG_EXP = 2,
    FOG_EXP2 = 3
};

struct SFogParams
{
    uint32_t type = FOG_NONE;
    float start = 0.0f, end = 1.0f;
    SColor color;
};
bool FogsEqual(const SFogParams& a, const SFogParams& b);
} // namespace Engine
