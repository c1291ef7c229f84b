// Shaders: every GLSL source we ship compiles on Mesa and every program the
// engine builds links; programs share shader resources, set their samplers
// once, and the uniform setters skip names a program lacks.

#include "engine/shaders/Shader.h"
#include "engine/device/GLCalls.h"
#include "engine/shaders/ShaderProgram.h"
#include "tests/engine/EngineTestSupport.h"

#include <filesystem>

using namespace Engine;

namespace
{
// Adds nothing to CEngineFixture; the tests use its engine E() and its data directory m_env.
class ShaderGl : public CEngineFixture
{
};

// The programs the engine's managers build (vertex, pixel).
const std::pair<const char*, const char*> kPrograms[] = {
    {"Shaders/VColorDistorsion.vs", "Shaders/VColorDistorsion.fs"},
    {"Shaders/VColorTextDistorsion.vs", "Shaders/VColorTextDistorsion.fs"},
    {"Shaders/NoIlumVColorDistorsion.vs", "Shaders/NoIlumVColorDistorsion.fs"},
    {"Shaders/NoIlumVColorTextDistorsion.vs", "Shaders/NoIlumVColorTextDistorsion.fs"},
    {"Shaders/RIM.vs", "Shaders/RIM.fs"},
    {"Shaders/RIM_LM.vs", "Shaders/RIM_LM.fs"},
    {"Shaders/ShadowProjection.vs", "Shaders/ShadowProjection.fs"},
    {"Shaders/BlurH.vs", "Shaders/Blur.fs"},
    {"Shaders/BlurV.vs", "Shaders/Blur.fs"},
    {"Shaders/DOF.vs", "Shaders/DOF.fs"},
    {"Shaders/Bloom.vs", "Shaders/Bloom.fs"},
    {"Shaders/Contrast.vs", "Shaders/Contrast.fs"},
    {"Shaders/Expand.vs", "Shaders/Expand.fs"},
};

// The uniforms each program must declare for the engine's setters to reach it.
GLint Location(CShaderProgram* program, const char* name)
{
    // glGetUniformLocation returns -1 for a name the linked program has no active uniform for, so
    // a uniform the shader declares but never uses also counts as missing.
    return glGetUniformLocation(program->GetProgramObject(), name);
}
} // namespace

TEST_F(ShaderGl, EveryShippedProgramCompilesAndLinks)
{
    size_t sources = 0;
    // Every file in the data's Shaders directory goes through a manager: .vs files to the vertex
    // manager, anything else to the pixel manager.
    for (const auto& entry : std::filesystem::directory_iterator(m_env.DataPath("Shaders")))
    {
        std::string name = "Shaders/" + entry.path().filename().string();
        bool vertex = entry.path().extension() == ".vs";
        int32_t handle =
            vertex ? E().GetVertexShaderManager()->Acquire(name) : E().GetPixelShaderManager()->Acquire(name);
        EXPECT_NE(handle, -1) << name << " does not compile";
        // Only a successful Acquire is released, so reference counts come back to where they were.
        if (handle != -1)
            vertex ? E().GetVertexShaderManager()->Release(handle)
                   : E().GetPixelShaderManager()->Release(handle);
        ++sources;
    }
    // The directory must hold exactly 25 sources, so a shader added or removed there must change
    // this count.
    EXPECT_EQ(sources, 25u);
    for (const auto& [vs, fs] : kPrograms)
    {
        CShaderProgram* program = E().CreateShaderProgram(vs, fs);
        ASSERT_NE(program, nullptr) << vs << " + " << fs;
        EXPECT_TRUE(program->IsLinked());
        program->Release();
    }
    // The whole pass, from compiling and linking to releasing, must leave no GL error pending.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderGl, ProgramsDeclareTheUniformsTheEngineSets)
{
    const struct
    {
        // Index into kPrograms: 4 is RIM, 6 ShadowProjection, 7 and 8 the two blur passes, 0 and 1
        // the vertex-colour distortion pair.
        int program;
        std::vector<const char*> uniforms;
    } cases[] = {
        {4, {"rim_color", "constant_color"}},
        {5, {"rim_color", "constant_color", "tex_lm"}},
        {6, {"shadow_proj_matrix", "shadow_dir", "tex0"}},
        {7, {"vOffsets1", "vOffsets2", "vWeights1", "vWeights2", "tex0"}},
        {8, {"vOffsets1", "vOffsets2", "vWeights1", "vWeights2", "tex0"}},
        {9, {"vCamData", "tex0", "tex1", "tex2"}},
        {10, {"vBloomColor", "tex0", "tex1"}},
        {11, {"tex0"}},
        {0, {"tex0", "tex1"}},
        {1, {"tex0", "tex1", "tex2"}},
    };
    for (const auto& c : cases)
    {
        CShaderProgram* program =
            E().CreateShaderProgram(kPrograms[c.program].first, kPrograms[c.program].second);
        ASSERT_NE(program, nullptr);
        for (const char* uniform : c.uniforms)
            EXPECT_GE(Location(program, uniform), 0) << kPrograms[c.program].second << " " << uniform;
        program->Release();
    }
}

TEST_F(ShaderGl, ProgramsShareShadersAndSetTheirSamplers)
{
    CVertexShaderManager& shaders = *E().GetVertexShaderManager();
    // The engine's post-processing already holds the blur programs.
    const int32_t engineHandle = shaders.Find("Shaders/BlurH.vs");
    const int32_t engineHeld = engineHandle == -1 ? 0 : shaders.Get(engineHandle)->GetRefCount();
    CShaderProgram* first = E().CreateShaderProgram("Shaders/BlurH.vs", "Shaders/Blur.fs");
    CShaderProgram* second = E().CreateShaderProgram("Shaders/BlurH.vs", "Shaders/Blur.fs");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetVertexShader(), second->GetVertexShader());
    int32_t shared = first->GetVertexShader();
    // Both programs share one vertex shader handle, and each adds one reference on top of what the
    // engine already holds.
    EXPECT_EQ(shaders.Get(shared)->GetRefCount(), engineHeld + 2);
    first->Release();
    EXPECT_EQ(shaders.Get(shared)->GetRefCount(), engineHeld + 1);
    // Releasing the first program must not break the second, which still uses the shared shader.
    EXPECT_TRUE(second->IsLinked());

    // tex0 is the only sampler Blur.fs uses: tex1..tex7 are silently skipped.
    GLint unit = -1;
    // Sampler units are set when the program is built, and tex0 gets unit 0.
    glGetUniformiv(second->GetProgramObject(), Location(second, "tex0"), &unit);
    EXPECT_EQ(unit, 0);
    E().SetShaderProgram(second);
    // Uniform setters act on the current program, so the program is made current first.
    E().SetUniformVector("vWeights1", SVector4{0.5f, 0.25f, 0.125f, 0.0f});
    // A name the program lacks is skipped; the glGetError check below shows that it raised no GL
    // error either.
    E().SetUniformColor("not_declared", MakeColor(1, 1, 1, 1));
    GLfloat weights[4] = {};
    glGetUniformfv(second->GetProgramObject(), Location(second, "vWeights1"), weights);
    EXPECT_FLOAT_EQ(weights[1], 0.25f);
    EXPECT_EQ(E().GetShaderProgram(), second);
    E().SetShaderProgram(nullptr);
    second->Release();
    // If the engine held no reference, the last release unloads the shader, so Find reports -1
    // again.
    if (engineHeld == 0)
        EXPECT_EQ(shaders.Find("Shaders/BlurH.vs"), -1) << "the last program released the shader";
    else
        EXPECT_EQ(shaders.Get(shared)->GetRefCount(), engineHeld) << "only the engine's reference is left";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Samplers at units 3 and 5 while 4 is unused: all set, no error.
    m_env.WriteData("Shaders/Gap.fs", std::string("uniform sampler2D tex3;\nuniform sampler2D tex5;\n"
                                                  "void main() { gl_FragColor = texture2D(tex3, vec2(0.5)) + "
                                                  "texture2D(tex5, vec2(0.5)); }\n"));
    // The sampler named tex5 is given unit 5 even though no tex4 exists.
    CShaderProgram* gap = E().CreateShaderProgram("Shaders/Bloom.vs", "Shaders/Gap.fs");
    ASSERT_NE(gap, nullptr);
    glGetUniformiv(gap->GetProgramObject(), Location(gap, "tex5"), &unit);
    EXPECT_EQ(unit, 5);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    gap->Release();
}

TEST_F(ShaderGl, BrokenOrMissingSourcesFailWithTheLog)
{
    // 37 bytes: not a multiple of 32, so the loader's padding follows the text.
    m_env.WriteData("Shaders/Odd.fs", std::string("void main(){gl_FragColor=vec4(1.0);}\n"));
    m_env.WriteData("Shaders/Broken.fs", std::string("void main() { gl_FragColor = undefined_thing; }\n"));
    int32_t odd = E().GetPixelShaderManager()->Acquire("Shaders/Odd.fs");
    EXPECT_NE(odd, -1);
    E().GetPixelShaderManager()->Release(odd);
    // The compile log goes to stdout, so stdout is captured around the failing Acquire.
    testing::internal::CaptureStdout();
    int32_t broken = E().GetPixelShaderManager()->Acquire("Shaders/Broken.fs");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(broken, -1);
    // rfind at position 0 checks only that the captured text starts with the log header.
    EXPECT_EQ(log.rfind("Shader compile log:\n", 0), 0u) << log;
    EXPECT_EQ(E().GetPixelShaderManager()->Acquire("Shaders/Missing.fs"), -1);

    // A program keeps whichever shader exists; with none it is not created.
    CShaderProgram* half = E().CreateShaderProgram("Shaders/Bloom.vs", "Shaders/Broken.fs");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetPixelShader(), -1);
    half->Release();
    // With neither shader available, or no names at all, no program is created.
    EXPECT_EQ(E().CreateShaderProgram("Shaders/Missing.vs", "Shaders/Missing.fs"), nullptr);
    EXPECT_EQ(E().CreateShaderProgram(nullptr, nullptr), nullptr);
}
