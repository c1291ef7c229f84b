// The device's state cache: initialisation, the per-frame reset and every
// render-state setter. A setter compares with the cached value first; the
// Send* helpers issue the GL calls unconditionally and serve the reset.

#include "engine/device/Engine.h"

#include "engine/device/GLCalls.h"
#include "engine/device/GLMapping.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
// The order matters here: the cached sizes, viewport and target are set before GLEW loads, and
// each feature is enabled only if the caller's mask asks for it and the driver has it.
// Initialisation fails unless multitexture is available.
bool CEngine::InitDevice(uint32_t width, uint32_t height, uint32_t capabilityMask)
{
    m_screenWidth = width;
    m_screenHeight = height;
    SViewport whole;
    whole.width = int32_t(width);
    whole.height = int32_t(height);
    m_viewport = whole;
    // -1 means no texture target, so drawing goes to framebuffer 0; BindFramebuffer and the
    // back-buffer reads rely on this.
    m_renderTarget = -1;
    m_2DValid = false;
    glewExperimental = GL_TRUE;
    if (HGL(glewInit()) != GLEW_OK) return false;
    // GLEW probes with calls that may leave an error behind; it is not ours.
    while (HGL(glGetError()) != GL_NO_ERROR)
    {
    }
    m_hasMultitexture = (capabilityMask & CAP_MULTITEXTURE) && GLEW_ARB_multitexture;
    m_hasShaders = (capabilityMask & CAP_SHADERS) && GLEW_ARB_shader_objects &&
                   GLEW_ARB_shading_language_100 && GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader;
    m_hasRenderTargets = (capabilityMask & CAP_RENDER_TARGETS) && GLEW_EXT_framebuffer_object &&
                         GLEW_ARB_depth_texture && GLEW_ARB_shadow;
    if (!m_hasMultitexture) return false;
    GLint units = 0;
    HGL(glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units));
    // The driver's unit count is clamped to 1..kTextureUnits. For example, 8 reported units with a
    // kTextureUnits of 4 gives 4 fixed units.
    m_fixedUnits = uint32_t(std::clamp(units, 1, int(kTextureUnits)));
    // ~0u matches no real unit, so the first SelectUnit and SelectClientUnit always reach GL
    // instead of trusting a stale cache. Matrix mode 0 is not a GL mode, so it does the same for
    // SetMatrixMode.
    m_activeUnit = m_clientUnit = ~0u;
    m_matrixMode = 0;

    // Units without a bound texture sample plain white, so that stages which
    // read no texture behave the same whatever was bound before.
    const uint8_t white[4] = {255, 255, 255, 255};
    // One 1x1 texture is created and uploaded once, on unit 0; the other units only bind the same
    // name.
    HGL(glGenTextures(1, &m_whiteTexture));
    for (uint32_t unit = 0; unit < m_fixedUnits; ++unit)
    {
        SelectUnit(unit);
        HGL(glBindTexture(GL_TEXTURE_2D, m_whiteTexture));
        if (unit == 0)
        {
            // The unpack alignment set here stays in effect for every later texture upload in this
            // context.
            HGL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
            HGL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white));
            HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
            HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        }
    }
    // Drawing starts on the default framebuffer, which matches m_renderTarget being -1.
    HGL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0));
    SendViewport();
    // GL starts with identity matrices, but the cache's identity view and
    // world mean handedness x identity to GL: send both so that a first
    // SetView of the identity (a cache hit) finds GL already agreeing.
    SetMatrixMode(GL_PROJECTION);
    HGL(glLoadMatrixf(m_projection.m));
    SendModelView();
    // Polygon mode and clear colour are sent from the cache here because ResetDeviceState does not
    // touch them.
    HGL(glPolygonMode(GL_FRONT_AND_BACK, m_wireframe ? GL_LINE : GL_FILL));
    HGL(glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a));
    // The reset sends the remaining state and also fills the caches that the setters compare
    // against.
    ResetDeviceState();
    return true;
}

// Puts GL and the cache into one known default state. Each value is sent unconditionally through
// the Send* helpers, so cache and GL agree whatever GL held before. It does nothing while
// m_fixedUnits is 0.
void CEngine::ResetDeviceState()
{
    if (!m_fixedUnits) return;
    HGL(glEnable(GL_NORMALIZE));
    HGL(glShadeModel(GL_SMOOTH));
    // Lighting keeps its cached value rather than being forced to a default.
    if (m_lighting)
        HGL(glEnable(GL_LIGHTING));
    else
        HGL(glDisable(GL_LIGHTING));
    ApplyFog();
    const GLfloat whiteColor[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    // Every fixed unit's constant colour becomes white here, which matches m_constantColor being
    // cached as white below.
    for (uint32_t unit = 0; unit < m_fixedUnits; ++unit)
    {
        SelectUnit(unit);
        HGL(glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, whiteColor));
    }
    // Material defaults are white ambient and diffuse with no specular or emission. SetSpecular
    // later swaps the specular term between black and m_specularColor.
    HGL(glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, whiteColor));
    HGL(glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, whiteColor));
    HGL(glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black));
    HGL(glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black));
    HGL(glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 15.0f));
    // Separate specular colour adds the specular term after texturing, and two-sided lighting also
    // lights back faces.
    HGL(glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR));
    HGL(glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE));
    HGL(glFrontFace(GL_CCW));
    HGL(glEnable(GL_TEXTURE_2D));
    HGL(glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE));

    // Client arrays are switched off and the cached format is cleared, so the cache describes no
    // enabled arrays.
    m_vertexFormat = 0;
    HGL(glDisableClientState(GL_VERTEX_ARRAY));
    HGL(glDisableClientState(GL_NORMAL_ARRAY));
    HGL(glDisableClientState(GL_COLOR_ARRAY));
    HGL(glDisable(GL_COLOR_MATERIAL));
    // Seeding the cache with 0xFF makes the cached mask differ from the 0 that is passed next.
    m_texCoordArrayMask = 0xFF;
    SetTexCoordArrayMask(0);
    m_arraysDirty = true;

    // The pair ONE/ZERO is plain replacement, so SendBlend turns GL_BLEND off for it.
    m_blendSource = BLEND_ONE;
    m_blendDestination = BLEND_ZERO;
    SendBlend();
    m_specular = false;
    // The constant colour is only cached here, because the loop above already sent white to each
    // unit.
    m_constantColor = MakeColor(1, 1, 1, 1);
    // Both factors feed the product that SendAmbient forms with m_ambient. m_ambient itself is not
    // reset here.
    m_specularColor = m_ambientFactor1 = m_ambientFactor2 = MakeColor(0, 0, 0, 1);
    SendAmbient();
    // Depth defaults are test and write on, with LEQUAL.
    m_depthTest = m_depthWrite = true;
    m_depthFunction = DEPTH_LEQUAL;
    SendDepth();
    m_cullMode = CULL_BACK;
    SendCull();
    m_alphaTest = false;
    m_alphaReference = 0;
    SendAlphaTest();
    // After a reset only stage 0 is active, with the default op, and every other stage is
    // disabled. All kStageCount entries are sent, and SendTextureStage skips those past the fixed
    // units.
    m_stageCount = 1;
    for (uint32_t unit = 0; unit < kStageCount; ++unit)
    {
        m_stages[unit] = unit == 0 ? STextureStageOp::Default(0) : STextureStageOp::Disabled(unit);
        SendTextureStage(unit, m_stages[unit]);
    }
    // Unit 0 gets the identity generator and is the only one applied. The other units get NONE,
    // and the view-dependent count restarts together with the table.
    m_texGenCount = 1;
    m_viewDependentCount = 0;
    m_texGens[0] = STexGen::Make(0, TEXGEN_IDENTITY);
    for (uint32_t unit = 1; unit < kTextureUnits; ++unit)
        m_texGens[unit] = STexGen::Make(0, TEXGEN_NONE);
    ApplyTexGen(0);
    // Drops every light and the reference each one holds.
    ClearLights();
}

// Repeated selects of the same unit cost nothing. Every per-unit GL call in this file goes through
// here: texture environment, binding and the texture matrix.
void CEngine::SelectUnit(uint32_t unit)
{
    if (unit == m_activeUnit) return;
    m_activeUnit = unit;
    HGL(glActiveTexture(GL_TEXTURE0 + unit));
}

// GL keeps the client-side unit selector apart from the server-side one, so it has its own cache.
void CEngine::SelectClientUnit(uint32_t unit)
{
    if (unit == m_clientUnit) return;
    m_clientUnit = unit;
    HGL(glClientActiveTexture(GL_TEXTURE0 + unit));
}

// Callers switch mode freely, for example AddLight and ApplyTexGen, and only real changes reach
// GL.
void CEngine::SetMatrixMode(uint32_t mode)
{
    if (mode == m_matrixMode) return;
    m_matrixMode = mode;
    HGL(glMatrixMode(mode));
}

void CEngine::SetClearColor(const SColor& color)
{
    if (ColorsEqual(color, m_clearColor)) return;
    m_clearColor = color;
    HGL(glClearColor(color.r, color.g, color.b, color.a));
}

// The pair ONE/ZERO is done by disabling GL_BLEND rather than setting a function, so glBlendFunc
// is sent only for other pairs. For example, SetBlend(BLEND_ONE, BLEND_ZERO) after an alpha blend
// only disables blending, and GL keeps the older function.
void CEngine::SetBlend(uint32_t source, uint32_t destination)
{
    if (source == m_blendSource && destination == m_blendDestination) return;
    m_blendSource = source;
    m_blendDestination = destination;
    if (source == BLEND_ONE && destination == BLEND_ZERO)
    {
        if (m_blendEnabled) HGL(glDisable(GL_BLEND));
        m_blendEnabled = false;
        return;
    }
    if (!m_blendEnabled) HGL(glEnable(GL_BLEND));
    m_blendEnabled = true;
    HGL(glBlendFunc(ToGLBlendSource(source), ToGLBlendDestination(destination)));
}

// Unlike SetBlend, this also sends glBlendFunc for ONE/ZERO, so after a reset GL's function
// matches the cache exactly.
void CEngine::SendBlend()
{
    m_blendEnabled = !(m_blendSource == BLEND_ONE && m_blendDestination == BLEND_ZERO);
    if (m_blendEnabled)
        HGL(glEnable(GL_BLEND));
    else
        HGL(glDisable(GL_BLEND));
    HGL(glBlendFunc(ToGLBlendSource(m_blendSource), ToGLBlendDestination(m_blendDestination)));
}

// Test, write and function are compared one by one, so only the parts that changed reach GL.
void CEngine::SetDepth(bool test, bool write, uint32_t function)
{
    if (test != m_depthTest)
    {
        m_depthTest = test;
        if (test)
            HGL(glEnable(GL_DEPTH_TEST));
        else
            HGL(glDisable(GL_DEPTH_TEST));
    }
    if (write != m_depthWrite)
    {
        m_depthWrite = write;
        HGL(glDepthMask(write ? GL_TRUE : GL_FALSE));
    }
    if (function != m_depthFunction)
    {
        m_depthFunction = function;
        HGL(glDepthFunc(ToGLDepthFunction(function)));
    }
}

void CEngine::SendDepth()
{
    if (m_depthTest)
        HGL(glEnable(GL_DEPTH_TEST));
    else
        HGL(glDisable(GL_DEPTH_TEST));
    HGL(glDepthMask(m_depthWrite ? GL_TRUE : GL_FALSE));
    HGL(glDepthFunc(ToGLDepthFunction(m_depthFunction)));
}

namespace
{
// Any mode other than CULL_FRONT and CULL_FRONT_AND_BACK maps to GL_BACK, CULL_NONE included. The
// callers check for CULL_NONE separately.
GLenum CullFace(uint32_t mode)
{
    return mode == CULL_FRONT ? GL_FRONT : (mode == CULL_FRONT_AND_BACK ? GL_FRONT_AND_BACK : GL_BACK);
}
} // namespace

// The enable flag and the face are cached apart from the mode. Going from CULL_BACK to CULL_NONE
// only disables culling and leaves m_cullFace at GL_BACK, so a later return to CULL_BACK sends
// only glEnable.
void CEngine::SetCull(uint32_t mode)
{
    if (mode == m_cullMode) return;
    m_cullMode = mode;
    bool enable = mode != CULL_NONE;
    if (enable != m_cullEnabled)
    {
        m_cullEnabled = enable;
        if (enable)
            HGL(glEnable(GL_CULL_FACE));
        else
            HGL(glDisable(GL_CULL_FACE));
    }
    if (enable && CullFace(mode) != m_cullFace)
    {
        m_cullFace = CullFace(mode);
        HGL(glCullFace(m_cullFace));
    }
}

void CEngine::SendCull()
{
    m_cullEnabled = m_cullMode != CULL_NONE;
    if (m_cullEnabled)
        HGL(glEnable(GL_CULL_FACE));
    else
        HGL(glDisable(GL_CULL_FACE));
    m_cullFace = CullFace(m_cullMode);
    HGL(glCullFace(m_cullFace));
}

// The reference byte maps to GL's 0..1 range: 128 becomes 128/255, about 0.502, and a fragment
// passes if its alpha is at least that. The cache is updated last, after both comparisons with the
// old values.
void CEngine::SetAlphaTest(bool enabled, uint8_t reference)
{
    if (enabled == m_alphaTest && reference == m_alphaReference) return;
    if (enabled != m_alphaTest)
    {
        if (enabled)
            HGL(glEnable(GL_ALPHA_TEST));
        else
            HGL(glDisable(GL_ALPHA_TEST));
    }
    if (reference != m_alphaReference) HGL(glAlphaFunc(GL_GEQUAL, reference / 255.0f));
    m_alphaTest = enabled;
    m_alphaReference = reference;
}

void CEngine::SendAlphaTest()
{
    if (m_alphaTest)
        HGL(glEnable(GL_ALPHA_TEST));
    else
        HGL(glDisable(GL_ALPHA_TEST));
    HGL(glAlphaFunc(GL_GEQUAL, m_alphaReference / 255.0f));
}

void CEngine::SetLighting(bool on)
{
    if (on == m_lighting) return;
    m_lighting = on;
    if (on)
        HGL(glEnable(GL_LIGHTING));
    else
        HGL(glDisable(GL_LIGHTING));
}

// Specular is switched through the material's specular colour rather than a GL enable: off writes
// black and on writes m_specularColor.
void CEngine::SetSpecular(bool on)
{
    if (on == m_specular) return;
    m_specular = on;
    const GLfloat black[4] = {0, 0, 0, 1};
    HGL(glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, on ? &m_specularColor.r : black));
}

// While specular is off the colour is only cached, and SetSpecular sends it when specular is
// turned on.
void CEngine::SetSpecularColor(const SColor& color)
{
    if (ColorsEqual(color, m_specularColor)) return;
    m_specularColor = color;
    if (m_specular) HGL(glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m_specularColor.r));
}

// GL fog is on only when the flag is set and the fog type is not FOG_NONE. ApplyFog repeats this
// rule.
void CEngine::SetFogEnabled(bool on)
{
    if (on == m_fogEnabled) return;
    m_fogEnabled = on;
    if (m_fogEnabled && m_fog.type != FOG_NONE)
        HGL(glEnable(GL_FOG));
    else
        HGL(glDisable(GL_FOG));
}

void CEngine::SetFog(const SFogParams& fog)
{
    if (FogsEqual(fog, m_fog)) return;
    m_fog = fog;
    ApplyFog();
}

// Sends every fog parameter each time, not only the changed ones; reset and SetProjection also
// call it. Any type other than EXP and EXP2 selects linear mode, FOG_NONE included, and fog then
// stays disabled.
void CEngine::ApplyFog()
{
    if (!m_fixedUnits) return;
    GLint mode = m_fog.type == FOG_EXP ? GL_EXP : (m_fog.type == FOG_EXP2 ? GL_EXP2 : GL_LINEAR);
    HGL(glFogi(GL_FOG_MODE, mode));
    HGL(glFogf(GL_FOG_DENSITY, 8.0f));
    HGL(glFogf(GL_FOG_START, m_fog.start));
    HGL(glFogf(GL_FOG_END, m_fog.end));
    HGL(glFogfv(GL_FOG_COLOR, &m_fog.color.r));
    HGL(glHint(GL_FOG_HINT, GL_NICEST));
    if (m_fogEnabled && m_fog.type != FOG_NONE)
        HGL(glEnable(GL_FOG));
    else
        HGL(glDisable(GL_FOG));
}

void CEngine::SetConstantColor(const SColor& color)
{
    if (ColorsEqual(color, m_constantColor)) return;
    m_constantColor = color;
    SendConstantColor();
}

// GL keeps the constant colour per texture unit, so the single cached colour is written to each
// fixed unit, and the last unit is left selected.
void CEngine::SendConstantColor()
{
    for (uint32_t unit = 0; unit < m_fixedUnits; ++unit)
    {
        SelectUnit(unit);
        HGL(glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, &m_constantColor.r));
    }
}

void CEngine::SetAmbientColor(const SColor& color)
{
    if (ColorsEqual(color, m_ambient)) return;
    m_ambient = color;
    SendAmbient();
}

void CEngine::SetAmbientFactor1(const SColor& color)
{
    if (ColorsEqual(color, m_ambientFactor1)) return;
    m_ambientFactor1 = color;
    SendAmbient();
}

void CEngine::SetAmbientFactor2(const SColor& color)
{
    if (ColorsEqual(color, m_ambientFactor2)) return;
    m_ambientFactor2 = color;
    SendAmbient();
}

// The global ambient sent is m_ambient combined with both factors through MultiplyColors. Changing
// any of the three resends the product.
void CEngine::SendAmbient()
{
    if (!m_fixedUnits) return;
    SColor effective = MultiplyColors(MultiplyColors(m_ambient, m_ambientFactor1), m_ambientFactor2);
    HGL(glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &effective.r));
}

// A unit out of range reads a shared disabled op instead of indexing past the table.
const STextureStageOp& CEngine::GetTextureStage(uint32_t unit) const
{
    static const STextureStageOp kNone = STextureStageOp::Disabled(0);
    return unit < kStageCount ? m_stages[unit] : kNone;
}

// A unit out of range is ignored, and an op equal to the cached one sends nothing.
void CEngine::SetTextureStage(uint32_t unit, const STextureStageOp& op)
{
    if (unit >= kStageCount || StageOpsEqual(op, m_stages[unit])) return;
    m_stages[unit] = op;
    SendTextureStage(unit, op);
}

// Programs the unit's GL_COMBINE environment from the op. A disabled colour op passes the previous
// stage's colour and alpha through unchanged at scale 1 and turns texturing off on that unit.
void CEngine::SendTextureStage(uint32_t unit, const STextureStageOp& op)
{
    // Units past the fixed-function pipe's keep their op in the cache only.
    if (unit >= m_fixedUnits) return;
    SelectUnit(unit);
    HGL(glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE));
    if (op.colorOp == STAGE_DISABLE)
    {
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE));
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS));
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR));
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE));
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS));
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA));
        HGL(glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f));
        HGL(glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f));
        HGL(glDisable(GL_TEXTURE_2D));
        return;
    }
    // A texture input naming a unit GL cannot address reads the stage's own unit.
    uint32_t textureUnit = op.unit < m_fixedUnits ? op.unit : unit;
    const uint32_t colorInputs[3] = {op.colorA, op.colorB, op.colorC};
    const uint32_t alphaInputs[3] = {op.alphaA, op.alphaB, op.alphaC};
    HGL(glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, ToGLCombine(op.colorOp)));
    // A disabled alpha op still needs a combiner, so it uses REPLACE with the inputs chosen in the
    // loop below.
    HGL(glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA,
                  op.alphaOp == STAGE_DISABLE ? GL_REPLACE : ToGLCombine(op.alphaOp)));
    for (int i = 0; i < 3; ++i)
    {
        GLenum source, operand;
        ToGLColorInput(colorInputs[i], textureUnit, source, operand);
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + i, GLint(source)));
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, GLint(operand)));
        // With alpha disabled, argument 0 reads the previous stage's alpha so that REPLACE passes
        // it on. REPLACE ignores arguments 1 and 2, which are set to the primary colour.
        if (op.alphaOp == STAGE_DISABLE)
        {
            source = i == 0 ? GL_PREVIOUS : GL_PRIMARY_COLOR;
            operand = GL_SRC_ALPHA;
        }
        else
            ToGLAlphaInput(alphaInputs[i], textureUnit, source, operand);
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + i, GLint(source)));
        HGL(glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, GLint(operand)));
    }
    HGL(glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, ToGLScale(op.colorScale)));
    HGL(glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, ToGLScale(op.alphaScale)));
    HGL(glEnable(GL_TEXTURE_2D));
    // A changed op drops the unit's texture and rebinds white, so a stage's texture must be set
    // with SetTexture after its op, not before.
    ReleaseTextureBinding(unit);
}

// Binding the handle already on the unit does nothing, even when useSecondImage differs. An
// unknown handle, or no texture manager, releases the unit instead. The old handle is released
// before the new one is acquired, so each unit holds one reference.
void CEngine::SetTexture(uint32_t unit, int32_t texture, bool useSecondImage)
{
    if (unit >= kTextureUnits || texture == m_boundTextures[unit]) return;
    STextureBinding object;
    if (!m_textures || !m_textures->DescribeTexture(texture, object))
    {
        ReleaseTextureBinding(unit);
        return;
    }
    if (m_boundTextures[unit] != -1) m_textures->ReleaseTexture(m_boundTextures[unit]);
    m_textures->AcquireTexture(texture);
    m_boundTextures[unit] = texture;
    // A unit past the fixed ones is only tracked, unless shaders are available to sample it.
    if (unit >= m_fixedUnits && !m_hasShaders) return;
    SelectUnit(unit);
    GLuint name = useSecondImage ? object.secondImage : object.glTexture;
    // GL name 0, meaning no image, falls back to the white texture.
    HGL(glBindTexture(GL_TEXTURE_2D, name ? name : m_whiteTexture));
}

void CEngine::ReleaseTextureBinding(uint32_t unit)
{
    // An out-of-range unit or an empty slot makes this a no-op, so it can be called freely.
    if (unit >= kTextureUnits || m_boundTextures[unit] == -1) return;
    int32_t handle = m_boundTextures[unit];
    m_boundTextures[unit] = -1;
    // Rebind white first: the release may delete the GL texture.
    SelectUnit(unit);
    HGL(glBindTexture(GL_TEXTURE_2D, m_whiteTexture));
    if (m_textures) m_textures->ReleaseTexture(handle);
}

// Lights fill slots in call order up to kLightSlots, and a null light or one beyond the last slot
// is dropped silently. The slot picks GL_LIGHT0 + slot and the bit set in the diffuse and specular
// masks. Each added light holds a bound reference until ClearLights.
void CEngine::AddLight(IDeviceLight* light)
{
    if (!light || m_lightCount >= kLightSlots) return;
    const uint32_t slot = m_lightCount++;
    light->AddBoundReference();
    m_lights[slot] = light;
    SDeviceLightParams p;
    light->GetDeviceParams(p);
    const GLenum id = GL_LIGHT0 + slot;
    const GLfloat black[4] = {0, 0, 0, 1};
    // The colour is pre-scaled by intensity: (1, 0.5, 0) at intensity 2 gives (2, 1, 0).
    SColor lit = MakeColor(p.color.r * p.intensity, p.color.g * p.intensity, p.color.b * p.intensity, 1.0f);
    // A directional light uses w = 0 with p.direction negated, because GL's position gives the
    // direction towards the light.
    GLfloat position[4] = {-p.direction.x, -p.direction.y, -p.direction.z, 0.0f};
    GLfloat attenuation[3] = {1.0f, 0.0f, 0.0f};
    const GLfloat* diffuse = &lit.r;
    const GLfloat* specular = black;
    SColor halfSpecular;
    switch (p.kind)
    {
    case DEVICE_LIGHT_DIRECTIONAL:
        if (p.useSpecular) specular = &lit.r;
        m_diffuseMask |= 1u << slot;
        if (p.useSpecular) m_specularMask |= 1u << slot;
        break;
    case DEVICE_LIGHT_SPECULAR:
        // A specular-only light gives no diffuse light, and its specular is half the scaled
        // colour.
        halfSpecular = MakeColor(lit.r * 0.5f, lit.g * 0.5f, lit.b * 0.5f, 1.0f);
        diffuse = black;
        specular = &halfSpecular.r;
        m_specularMask |= 1u << slot;
        break;
    case DEVICE_LIGHT_POINT:
        position[0] = p.position.x;
        position[1] = p.position.y;
        position[2] = p.position.z;
        position[3] = 1.0f;
        // Point lights fall off only quadratically: a radius of 4 gives 32 / 16 = 2, and a radius
        // at or below kValueEpsilon gives no falloff.
        attenuation[2] = p.radius > kValueEpsilon ? 32.0f / (p.radius * p.radius) : 0.0f;
        m_diffuseMask |= 1u << slot;
        break;
    }
    // Light positions are taken through the current model-view: load the
    // view alone while the light is set, then put the model-view back.
    SetMatrixMode(GL_MODELVIEW);
    // The handedness matrix is applied here as SendModelView applies it, so lights and geometry
    // end up in the same space.
    SMatrix view = GetHandedness() * m_view;
    HGL(glLoadMatrixf(view.m));
    HGL(glLightfv(id, GL_AMBIENT, black));
    HGL(glLightfv(id, GL_DIFFUSE, diffuse));
    HGL(glLightfv(id, GL_SPECULAR, specular));
    HGL(glLightfv(id, GL_POSITION, position));
    HGL(glLightf(id, GL_CONSTANT_ATTENUATION, attenuation[0]));
    HGL(glLightf(id, GL_LINEAR_ATTENUATION, attenuation[1]));
    HGL(glLightf(id, GL_QUADRATIC_ATTENUATION, attenuation[2]));
    HGL(glEnable(id));
    // GL stored the light position already transformed, so restoring the model-view does not move
    // the light.
    SendModelView();
}

// Only the slots in use are disabled and their references released; both masks are then emptied.
void CEngine::ClearLights()
{
    for (uint32_t slot = 0; slot < m_lightCount; ++slot)
    {
        HGL(glDisable(GL_LIGHT0 + slot));
        if (m_lights[slot]) m_lights[slot]->ReleaseBoundReference();
        m_lights[slot] = nullptr;
    }
    m_lightCount = m_diffuseMask = m_specularMask = 0;
}
} // namespace Engine
