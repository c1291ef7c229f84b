/*
 * Each function maps one family of device codes from RenderTypes.h to GL values through a switch,
 * and any code it does not list falls to that family's default: triangles, GL_ONE, GL_LEQUAL,
 * GL_MODULATE, scale 1 or the primary colour. The functions keep no state and make no GL calls.
 */
#include "engine/device/GLMapping.h"

#include "engine/device/RenderTypes.h"

namespace Engine
{
GLenum ToGLPrimitive(uint32_t primitive)
{
    switch (primitive)
    {
    case PRIM_QUADS:
        return GL_QUADS;
    case PRIM_TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    case PRIM_TRIANGLE_FAN:
        return GL_TRIANGLE_FAN;
    case PRIM_LINES:
        return GL_LINES;
    case PRIM_LINE_STRIP:
        return GL_LINE_STRIP;
    case PRIM_POINTS:
        return GL_POINTS;
    // PRIM_TRIANGLES has no case of its own and takes this path, as does every unknown code.
    default:
        return GL_TRIANGLES;
    }
}

GLenum ToGLBlendSource(uint32_t factor)
{
    switch (factor)
    {
    case BLEND_ZERO:
        return GL_ZERO;
    case BLEND_DST_COLOR:
        return GL_DST_COLOR;
    case BLEND_INV_DST_COLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case BLEND_INV_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DST_ALPHA:
        return GL_DST_ALPHA;
    case BLEND_INV_DST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    default:
        return GL_ONE;
    }
}

// This is the source table except for the two colour codes. As a destination factor,
// BLEND_DST_COLOR means the source colour, so code 2 becomes GL_SRC_COLOR and code 3 becomes
// GL_ONE_MINUS_SRC_COLOR.
GLenum ToGLBlendDestination(uint32_t factor)
{
    switch (factor)
    {
    case BLEND_ZERO:
        return GL_ZERO;
    case BLEND_DST_COLOR:
        return GL_SRC_COLOR;
    case BLEND_INV_DST_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case BLEND_INV_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DST_ALPHA:
        return GL_DST_ALPHA;
    case BLEND_INV_DST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    default:
        return GL_ONE;
    }
}

GLenum ToGLDepthFunction(uint32_t function)
{
    switch (function)
    {
    case DEPTH_NEVER:
        return GL_NEVER;
    case DEPTH_LESS:
        return GL_LESS;
    case DEPTH_EQUAL:
        return GL_EQUAL;
    case DEPTH_GREATER:
        return GL_GREATER;
    case DEPTH_NOTEQUAL:
        return GL_NOTEQUAL;
    case DEPTH_GEQUAL:
        return GL_GEQUAL;
    case DEPTH_ALWAYS:
        return GL_ALWAYS;
    // DEPTH_LEQUAL reaches GL_LEQUAL only through this default.
    default:
        return GL_LEQUAL;
    }
}

GLenum ToGLCombine(uint32_t op)
{
    switch (op)
    {
    case STAGE_REPLACE:
        return GL_REPLACE;
    case STAGE_ADD:
        return GL_ADD;
    case STAGE_SUBTRACT:
        return GL_SUBTRACT;
    case STAGE_INTERPOLATE:
        return GL_INTERPOLATE;
    default:
        // STAGE_DISABLE also lands here, so this mapping alone never turns a stage off.
        return GL_MODULATE;
    }
}

GLfloat ToGLScale(uint32_t scale)
{
    // GL's combiner scales are 1, 2 and 4 only: the halving code has no GL
    // equivalent and draws unscaled.
    switch (scale)
    {
    case SCALE_2:
        return 2.0f;
    case SCALE_4:
        return 4.0f;
    default:
        return 1.0f;
    }
}

void ToGLColorInput(uint32_t input, uint32_t unit, GLenum& source, GLenum& operand)
{
    // The operand starts as the colour itself. Each *_ALPHA case switches it to alpha and then
    // falls through to its base case, which sets the source. Example: CI_TEXTURE_ALPHA with unit 2
    // gives source GL_TEXTURE2 and operand GL_SRC_ALPHA.
    operand = GL_SRC_COLOR;
    switch (input)
    {
    case CI_PREVIOUS_ALPHA:
        operand = GL_SRC_ALPHA;
        [[fallthrough]];
    case CI_PREVIOUS:
        source = GL_PREVIOUS;
        break;
    case CI_CONSTANT_ALPHA:
        operand = GL_SRC_ALPHA;
        [[fallthrough]];
    case CI_CONSTANT:
        source = GL_CONSTANT;
        break;
    case CI_TEXTURE_ALPHA:
        operand = GL_SRC_ALPHA;
        [[fallthrough]];
    case CI_TEXTURE:
        source = GL_TEXTURE0 + unit;
        break;
    case CI_VERTEX_ALPHA:
        operand = GL_SRC_ALPHA;
        [[fallthrough]];
    // CI_VERTEX, CI_VERTEX_ALPHA and any unknown code read the vertex colour.
    default:
        source = GL_PRIMARY_COLOR;
        break;
    }
}

void ToGLAlphaInput(uint32_t input, uint32_t unit, GLenum& source, GLenum& operand)
{
    // Alpha inputs have no channel choice, so the operand is always GL_SRC_ALPHA and only the
    // source varies. Texture sources use the same unit rule as the colour inputs.
    operand = GL_SRC_ALPHA;
    switch (input)
    {
    case AI_PREVIOUS:
        source = GL_PREVIOUS;
        break;
    case AI_CONSTANT:
        source = GL_CONSTANT;
        break;
    case AI_TEXTURE:
        source = GL_TEXTURE0 + unit;
        break;
    default:
        source = GL_PRIMARY_COLOR;
        break;
    }
}
} // namespace Engine
