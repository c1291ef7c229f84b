#pragma once
// Translation of the device's numeric codes (primitives, blend factors, depth
// functions, combiner ops and inputs) to GL values.

#include <GL/glew.h>

#include <cstdint>

namespace Engine
{
GLenum ToGLPrimitive(uint32_t primitive);
GLenum ToGLBlendSource(uint32_t factor);
GLenum ToGLBlendDestination(uint32_t factor);
GLenum ToGLDepthFunction(uint32_t function);
GLenum ToGLCombine(uint32_t op);
GLfloat ToGLScale(uint32_t scale);
// Source and operand of a colour or alpha input; unit is the stage's texture unit.
void ToGLColorInput(uint32_t input, uint32_t unit, GLenum& source, GLenum& operand);
void ToGLAlphaInput(uint32_t input, uint32_t unit, GLenum& source, GLenum& operand);
} // namespace Engine
