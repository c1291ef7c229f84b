/*
 * Compiles a GLSL source file into a GL shader object held as a managed resource. Load reads the
 * whole file through the file system, creates a shader of the kind the subclass constructor chose,
 * compiles it and reports the result through m_compiled; Unload deletes the GL object and runs
 * before every load and from the destructor.
 */
#include "engine/shaders/Shader.h"

#include "core/filesystem/FileSystem.h"
#include "engine/device/GLCalls.h"

#include <cstdio>
#include <vector>

namespace Engine
{
CShader::CShader(CEngine* engine, IResourceManager* manager, int32_t handle, uint32_t glKind, int type)
    : IManagedEngineResource(engine, manager, handle), m_glKind(glKind), m_type(type)
{
}

CShader::~CShader()
{
    // Qualified call: during destruction virtual dispatch stops at this class anyway, and its
    // Unload frees the GL object.
    CShader::Unload();
}

void CShader::Unload()
{
    if (m_shader) HGL(glDeleteShader(m_shader));
    m_shader = 0;
    m_compiled = false;
    IManagedEngineResource::Unload();
}

bool CShader::Load(std::string_view name)
{
    // A reload first drops the previous GL object, so a failed load leaves no shader behind.
    Unload();
    CFileSystem* fs = CFileSystem::Get();
    uint32_t size = 0;
    // The buffer is rounded up to 32 bytes and zero-padded; GL gets the exact
    // length so that the padding never reaches the compiler.
    std::unique_ptr<uint8_t[]> source = fs ? fs->ReadWholeFile(name, &size) : nullptr;
    if (!source) return false;
    SetName(name);
    m_shader = HGL(glCreateShader(m_glKind));
    if (!m_shader) return false;
    const GLchar* text = reinterpret_cast<const GLchar*>(source.get());
    GLint length = GLint(size);
    HGL(glShaderSource(m_shader, 1, &text, &length));
    HGL(glCompileShader(m_shader));
    GLint logLength = 0;
    HGL(glGetShaderiv(m_shader, GL_INFO_LOG_LENGTH, &logLength));
    // The log is printed whenever the driver reports any text, whether or not compilation
    // succeeded.
    if (logLength > 0)
    {
        // One extra zero byte keeps the buffer terminated for printf.
        std::vector<GLchar> log(size_t(logLength) + 1, 0);
        HGL(glGetShaderInfoLog(m_shader, logLength, nullptr, log.data()));
        std::printf("Shader compile log:\n%s\n", log.data());
        std::fflush(stdout);
    }
    GLint status = 0;
    HGL(glGetShaderiv(m_shader, GL_COMPILE_STATUS, &status));
    // Any status other than 1 marks the shader uncompiled; the object is still kept until Unload.
    m_compiled = status == 1;
    return m_compiled;
}

CVertexShader::CVertexShader(CEngine* engine, IResourceManager* manager, int32_t handle)
    : CShader(engine, manager, handle, GL_VERTEX_SHADER, 15)
{
}

CPixelShader::CPixelShader(CEngine* engine, IResourceManager* manager, int32_t handle)
    : CShader(engine, manager, handle, GL_FRAGMENT_SHADER, 16)
{
}
} // namespace Engine
