/*
 * Links a vertex and a pixel shader, acquired by name from the engine's shader managers, into a GL
 * program. Create releases any earlier program, acquires the handles, links through Link and on
 * success binds the program briefly to set its texture samplers; Destroy deletes the GL program
 * and releases both handles, and runs from the destructor.
 */
#include "engine/shaders/ShaderProgram.h"

#include "engine/device/Engine.h"
#include "engine/device/GLCalls.h"
#include "engine/shaders/Shader.h"

#include <cstdio>

namespace Engine
{
CShaderProgram::~CShaderProgram()
{
    Destroy();
}

void CShaderProgram::Destroy()
{
    if (m_program) HGL(glDeleteProgram(m_program));
    m_program = 0;
    if (m_engine)
    {
        if (m_vertexShader != -1 && m_engine->GetVertexShaderManager())
            m_engine->GetVertexShaderManager()->Release(m_vertexShader);
        if (m_pixelShader != -1 && m_engine->GetPixelShaderManager())
            m_engine->GetPixelShaderManager()->Release(m_pixelShader);
    }
    // Handles go back to -1, so a second Destroy releases nothing twice.
    m_vertexShader = m_pixelShader = -1;
    m_linked = false;
}

bool CShaderProgram::Create(const char* vertexShader, const char* pixelShader)
{
    Destroy();
    if (!m_engine || !m_engine->GetVertexShaderManager() || !m_engine->GetPixelShaderManager()) return false;
    if (vertexShader) m_vertexShader = m_engine->GetVertexShaderManager()->Acquire(vertexShader);
    if (pixelShader) m_pixelShader = m_engine->GetPixelShaderManager()->Acquire(pixelShader);
    // Fails only when both shaders are missing; one shader alone is still linked.
    if (m_vertexShader == -1 && m_pixelShader == -1) return false;
    m_linked = Link();
    if (m_linked)
    {
        IDeviceProgram* previous = m_engine->GetShaderProgram();
        // The extra reference keeps the previous program alive while this one is bound; the
        // binding is restored afterwards.
        if (previous) previous->AcquireRef(); // survives the switch below
        m_engine->SetShaderProgram(this);
        char name[8] = "tex0";
        // name[3] becomes '0' + unit, so unit 5 sets tex5 to 5.
        for (int unit = 0; unit < 8; ++unit)
        {
            name[3] = char('0' + unit);
            m_engine->SetUniformInt(name, unit);
        }
        m_engine->SetShaderProgram(previous);
        if (previous) previous->ReleaseRef();
    }
    return m_linked;
}

bool CShaderProgram::Link()
{
    const CShader* vertex = m_engine->GetVertexShaderManager()->Get(m_vertexShader);
    const CShader* pixel = m_engine->GetPixelShaderManager()->Get(m_pixelShader);
    if (!vertex && !pixel) return false;
    m_program = HGL(glCreateProgram());
    if (!m_program) return false;
    if (vertex) HGL(glAttachShader(m_program, vertex->GetShaderObject()));
    if (pixel) HGL(glAttachShader(m_program, pixel->GetShaderObject()));
    HGL(glLinkProgram(m_program));
    GLint status = 0;
    HGL(glGetProgramiv(m_program, GL_LINK_STATUS, &status));
    // A failed link leaves m_program set; Destroy deletes it later.
    if (status != 1)
    {
        // Fetched for a debugger's eyes; nothing shows it.
        char log[512] = {};
        HGL(glGetProgramInfoLog(m_program, sizeof log, nullptr, log));
        return false;
    }
    return true;
}
} // namespace Engine
