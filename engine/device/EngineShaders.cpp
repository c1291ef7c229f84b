// Shader program binding and uniforms.

#include "engine/device/Engine.h"

#include "engine/device/GLCalls.h"

namespace Engine
{
// The new program is acquired before the previous one is released, and GL is switched between
// those two steps, so the previous program is never released while it is still bound. Passing null
// binds GL program 0, and without shader support only the cached pointer and the reference counts
// change.
void CEngine::SetShaderProgram(IDeviceProgram* program)
{
    if (program == m_program) return;
    if (program) program->AcquireRef();
    IDeviceProgram* previous = m_program;
    m_program = program;
    if (m_hasShaders) HGL(glUseProgram(program ? program->GetProgramObject() : 0));
    if (previous) previous->ReleaseRef();
}

namespace
{
// The location is looked up in the program on every call, with no caching. It returns -1 for a
// null program, a null name or program object 0, and every setter below treats -1 as not found.
GLint FindUniform(const IDeviceProgram* program, const char* name)
{
    if (!program || !name || !program->GetProgramObject()) return -1;
    return HGL(glGetUniformLocation(program->GetProgramObject(), name));
}
} // namespace

// Each uniform setter writes into whichever program m_program holds, so SetShaderProgram must come
// first. A uniform the program lacks is silently skipped.
void CEngine::SetUniformMatrix(const char* name, const SMatrix& matrix)
{
    GLint location = FindUniform(m_program, name);
    if (location >= 0) HGL(glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m));
}

void CEngine::SetUniformColor(const char* name, const SColor& color)
{
    GLint location = FindUniform(m_program, name);
    if (location >= 0) HGL(glUniform4f(location, color.r, color.g, color.b, color.a));
}

void CEngine::SetUniformVector(const char* name, const SVector4& vector)
{
    GLint location = FindUniform(m_program, name);
    if (location >= 0) HGL(glUniform4f(location, vector.x, vector.y, vector.z, vector.w));
}

void CEngine::SetUniformInt(const char* name, int32_t value)
{
    GLint location = FindUniform(m_program, name);
    if (location >= 0) HGL(glUniform1i(location, value));
}
} // namespace Engine
