/*
 * Creates and manages one GL 2D texture resource. Load chooses a path by the pending create
 * request: a zero-filled copy target, a framebuffer render target, an open `.tex` file, or a name,
 * where a loose tga, bmp or png file next to the name wins over the `.tex` file. Every path that
 * has pixels ends in Upload, which creates the GL texture, sets wrap and filters through
 * SetParameters and restores the previously bound texture. Unload releases the GL objects and
 * owned pixels, and the failing creation paths call it so that no half-built state remains.
 */
#include "engine/textures/Texture2D.h"

#include "core/filesystem/FileSystem.h"
#include "engine/device/Engine.h"
#include "engine/device/GLCalls.h"
#include "engine/textures/ImageDecoder.h"
#include "engine/textures/PixelFormat.h"
#include "engine/textures/TexBody.h"
#include "engine/textures/TextureSettings.h"

#include <GL/glu.h>

#include <string>

namespace Engine
{
namespace
{
struct SGLFormat
{
    GLenum format;
    GLenum internalFormat;
};

// Gives the GL client format and internal format for an engine code. The pair {0, 0} marks a code
// with no mapping, which Upload and CreateRenderTarget take as a refusal. I8 is stored as
// intensity, so its value fills alpha as well.
SGLFormat GetGLFormatOf(uint32_t format)
{
    switch (format)
    {
    case PIXEL_FORMAT_I8:
        return {GL_LUMINANCE, GL_INTENSITY};
    case PIXEL_FORMAT_RGB8:
        return {GL_RGB, GL_RGB};
    case PIXEL_FORMAT_RGBA8:
        return {GL_RGBA, GL_RGBA};
    case PIXEL_FORMAT_BGR8:
        return {GL_BGR, GL_RGB};
    case PIXEL_FORMAT_BGRA8:
        return {GL_BGRA, GL_RGBA};
    case PIXEL_FORMAT_DEPTH24:
        return {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT};
    case PIXEL_FORMAT_DEPTH16:
        return {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT16};
    case PIXEL_FORMAT_LA8:
        return {GL_LUMINANCE_ALPHA, GL_LUMINANCE8_ALPHA8};
    default:
        return {0, 0};
    }
}

// Unknown wrap codes fall back to repeat, which is also STexBody's default.
GLint ToGLWrap(uint32_t wrap)
{
    switch (wrap)
    {
    case TEXTURE_WRAP_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case TEXTURE_WRAP_MIRROR:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

// A texture without mipmaps must not minify through them: GL would treat it
// as incomplete and the stage would sample nothing. Such filters fall back to
// the filter of the base level.
GLint ToGLFilter(uint32_t filter, bool mipmaps)
{
    switch (filter)
    {
    case TEXTURE_FILTER_NEAREST:
        return GL_NEAREST;
    case TEXTURE_FILTER_NEAREST_MIP_NEAREST:
        return mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    case TEXTURE_FILTER_LINEAR_MIP_NEAREST:
        return mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    case TEXTURE_FILTER_NEAREST_MIP_LINEAR:
        return mipmaps ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST;
    case TEXTURE_FILTER_LINEAR_MIP_LINEAR:
        return mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    default:
        return GL_LINEAR;
    }
}

GLint ToGLMagFilter(uint32_t filter)
{
    // Magnification has no mipmap variants: the nearest-based codes mean nearest.
    return filter == TEXTURE_FILTER_NEAREST || filter == TEXTURE_FILTER_NEAREST_MIP_NEAREST ||
                   filter == TEXTURE_FILTER_NEAREST_MIP_LINEAR
               ? GL_NEAREST
               : GL_LINEAR;
}

// Clears pending GL errors so that the glGetError checks after an upload see only that upload's
// errors. The count of 16 keeps the loop bounded.
void DrainGLErrors()
{
    for (int i = 0; i < 16 && HGL(glGetError()) != GL_NO_ERROR; ++i)
    {
    }
}

// Read so that each method that binds its own texture can rebind the caller's afterwards.
GLuint GetBoundTexture()
{
    GLint bound = 0;
    HGL(glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound));
    return GLuint(bound);
}

constexpr uint32_t kMaxTargetSide = kMaxTextureSide;
} // namespace

// Bytes the upload reads from the pixel pointer: one byte per component, with the component count
// taken from the GL client format. For example, BGR8 at 4 x 2 gives 4 * 2 * 3 = 24. Unmapped
// formats give 0.
uint64_t GetUploadReadSize(uint32_t format, uint32_t width, uint32_t height)
{
    uint64_t components;
    switch (GetGLFormatOf(format).format)
    {
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
        components = 1;
        break;
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    case GL_RGB:
    case GL_BGR:
        components = 3;
        break;
    case GL_RGBA:
    case GL_BGRA:
        components = 4;
        break;
    default:
        return 0;
    }
    return uint64_t(width) * height * components;
}

CTexture2D::CTexture2D(CEngine* engine, IResourceManager* manager, int32_t handle)
    : IManagedEngineResource(engine, manager, handle)
{
}

CTexture2D::~CTexture2D()
{
    CTexture2D::Unload();
}

uint32_t CTexture2D::GetGLFormat() const
{
    return GetGLFormatOf(m_format).format;
}

// Earlier contents are dropped first. A name such as "wall.tex" loses its last three characters to
// give "wall.". Then "wall.tga", "wall.bmp" and "wall.png" are tried in that order, and the first
// that exists is decoded with settings from "wall.def". Only when none exists is "wall.tex"
// loaded. A found image that fails to decode does not fall back to the `.tex` file.
bool CTexture2D::Load(std::string_view name)
{
    Unload();
    switch (m_request.kind)
    {
    case SCreateRequest::COPY_TARGET:
        SetName(name);
        return CreateCopyTarget();
    case SCreateRequest::RENDER_TARGET:
        SetName(name);
        return CreateRenderTarget();
    case SCreateRequest::FROM_OPEN_FILE:
        SetName(name);
        return ReadFile(m_request.file);
    case SCreateRequest::FROM_NAME:
        break;
    }
    CFileSystem* fs = CFileSystem::Get();
    if (!fs) return false;
    std::string base(name.substr(0, name.size() >= 3 ? name.size() - 3 : 0));
    bool ok = false;
    bool image = false;
    for (const char* extension : {"tga", "bmp", "png"})
    {
        std::string path = base + extension;
        if (fs->FileExists(path))
        {
            image = true;
            ok = LoadImageFile(path, base + "def");
            break;
        }
    }
    if (!image) ok = IManagedResource::Load(base + "tex");
    // Set last, so the resource keeps the requested name whichever file was read.
    SetName(name);
    return ok;
}

// The file bytes are freed once decoded, and the pixels move into m_ownPixels. They must outlive
// the texture's use, because Upload keeps m_pixels pointing at them. Image files always get linear
// magnification, and they get trilinear minification only when their settings ask for mipmaps.
bool CTexture2D::LoadImageFile(std::string_view imagePath, std::string_view settingsPath)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = CFileSystem::Get()->ReadWholeFile(imagePath, &size);
    if (!bytes) return false;
    SDecodedImage image;
    if (!DecodeImage(bytes.get(), size, image)) return false;
    bytes.reset();
    STextureSettings settings = ReadTextureSettings(settingsPath);
    m_ownPixels = std::move(image.pixels);
    bool ok = Upload(image.format, image.width, image.height, settings.flags, settings.wrap,
                     (settings.flags & TEXTURE_FLAG_MIPMAPS) ? TEXTURE_FILTER_LINEAR_MIP_LINEAR
                                                             : TEXTURE_FILTER_LINEAR,
                     TEXTURE_FILTER_LINEAR, m_ownPixels.data());
    if (!ok) Unload();
    return ok;
}

// The body's pixels point into m_stream's block, so m_pixels stays valid only as long as that
// block does.
bool CTexture2D::ParseBody()
{
    STexBody body;
    if (ParseTexBody(m_stream, body) != TEX_BODY_OK) return false;
    return Upload(body.format, body.width, body.height, body.flags, body.wrap, body.minFilter, body.magFilter,
                  body.pixels);
}

// Refuses a null pointer, an unmapped format or an empty side before touching GL. Rows are read
// tightly packed (unpack alignment 1), so odd-width 3-byte rows need no padding. Success is
// decided by the GL error state, together with the GLU result when mipmaps are built, and a failed
// texture is deleted.
bool CTexture2D::Upload(uint32_t format, uint32_t width, uint32_t height, uint32_t flags, uint32_t wrap,
                        uint32_t minFilter, uint32_t magFilter, const uint8_t* pixels)
{
    SGLFormat gl = GetGLFormatOf(format);
    if (!pixels || gl.format == 0 || width == 0 || height == 0) return false;
    // These are recorded before the GL work and stay set on failure. m_flags must be set before
    // SetParameters, which reads it to choose the minification filter.
    m_width = width;
    m_height = height;
    m_format = format;
    m_flags = flags;
    m_pixels = pixels;

    GLuint previous = GetBoundTexture();
    DrainGLErrors();
    GLuint texture = 0;
    HGL(glGenTextures(1, &texture));
    HGL(glBindTexture(GL_TEXTURE_2D, texture));
    HGL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    bool ok;
    if (flags & TEXTURE_FLAG_MIPMAPS)
        ok = HGL(gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(gl.internalFormat), GLint(width), GLint(height),
                                   gl.format, GL_UNSIGNED_BYTE, pixels)) == 0;
    else
    {
        HGL(glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.internalFormat), GLsizei(width), GLsizei(height), 0,
                         gl.format, GL_UNSIGNED_BYTE, pixels));
        ok = true;
    }
    ok = HGL(glGetError()) == GL_NO_ERROR && ok;
    if (ok)
    {
        m_glTexture = texture;
        SetParameters(wrap, minFilter, magFilter);
        // Depth textures compare the coordinate's r with the stored depth, pass when it is less or
        // equal, and return the result as intensity.
        if (IsDepthPixelFormat(format))
        {
            HGL(glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY));
            HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE));
            HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL));
        }
    }
    else
        HGL(glDeleteTextures(1, &texture));
    HGL(glBindTexture(GL_TEXTURE_2D, previous));
    return ok;
}

// Expects the new texture to be bound. ApplyWrap and ApplyFilter change a live texture under their
// own bind and restore, and they do nothing before a texture exists.
void CTexture2D::SetParameters(uint32_t wrap, uint32_t minFilter, uint32_t magFilter)
{
    m_wrap = wrap;
    m_minFilter = minFilter;
    m_magFilter = magFilter;
    GLint glWrap = ToGLWrap(wrap);
    HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap));
    HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap));
    HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ToGLMagFilter(magFilter)));
    HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        ToGLFilter(minFilter, (m_flags & TEXTURE_FLAG_MIPMAPS) != 0)));
}

void CTexture2D::ApplyWrap(uint32_t wrap)
{
    if (!m_glTexture) return;
    GLuint previous = GetBoundTexture();
    HGL(glBindTexture(GL_TEXTURE_2D, m_glTexture));
    m_wrap = wrap;
    GLint glWrap = ToGLWrap(wrap);
    HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap));
    HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap));
    HGL(glBindTexture(GL_TEXTURE_2D, previous));
}

void CTexture2D::ApplyFilter(uint32_t minFilter, uint32_t magFilter)
{
    if (!m_glTexture) return;
    GLuint previous = GetBoundTexture();
    HGL(glBindTexture(GL_TEXTURE_2D, m_glTexture));
    m_minFilter = minFilter;
    m_magFilter = magFilter;
    HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ToGLMagFilter(magFilter)));
    HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        ToGLFilter(minFilter, (m_flags & TEXTURE_FLAG_MIPMAPS) != 0)));
    HGL(glBindTexture(GL_TEXTURE_2D, previous));
}

// A zero-filled image sized by GetPixelDataSize; for example, RGBA8 at 256 x 128 takes 256 * 128 *
// 32 / 8 = 131072 bytes. Copy targets have no mipmaps and use repeat wrapping with linear filters.
bool CTexture2D::CreateCopyTarget()
{
    const SCreateRequest& r = m_request;
    if (r.width == 0 || r.height == 0 || r.width > kMaxTargetSide || r.height > kMaxTargetSide ||
        !IsPixelFormatSupported(r.format))
        return false;
    m_ownPixels.assign(size_t(GetPixelDataSize(r.format, r.width, r.height)), 0);
    bool ok = Upload(r.format, r.width, r.height, 0, TEXTURE_WRAP_REPEAT, TEXTURE_FILTER_LINEAR,
                     TEXTURE_FILTER_LINEAR, m_ownPixels.data());
    if (!ok) Unload();
    return ok;
}

// Fails before making any GL object when the engine has no render targets or the size or colour
// format is refused. Otherwise it attaches a colour texture, plus a depth texture when depthFormat
// is a depth code, both without initial pixels. The framebuffer must report complete. The previous
// bindings are restored whether or not it succeeds.
bool CTexture2D::CreateRenderTarget()
{
    const SCreateRequest r = m_request;
    SGLFormat color = GetGLFormatOf(r.format);
    bool depth = IsDepthPixelFormat(r.depthFormat);
    if (r.width == 0 || r.height == 0 || r.width > kMaxTargetSide || r.height > kMaxTargetSide ||
        !color.format || !m_engine || !m_engine->HasRenderTargets())
        return false;
    m_width = r.width;
    m_height = r.height;
    m_format = r.format;
    m_flags = TEXTURE_FLAG_RENDER_TARGET;

    GLuint previousTexture = GetBoundTexture();
    GLint previousFramebuffer = 0;
    HGL(glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previousFramebuffer));
    DrainGLErrors();
    HGL(glGenFramebuffersEXT(1, &m_framebuffer));
    HGL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer));
    auto makeImage = [&](SGLFormat gl)
    {
        GLuint texture = 0;
        HGL(glGenTextures(1, &texture));
        HGL(glBindTexture(GL_TEXTURE_2D, texture));
        HGL(glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.internalFormat), GLsizei(r.width), GLsizei(r.height), 0,
                         gl.format, GL_UNSIGNED_BYTE, nullptr));
        HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT));
        HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT));
        HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        HGL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        return texture;
    };
    m_glTexture = makeImage(color);
    if (depth) m_secondImage = makeImage(GetGLFormatOf(r.depthFormat));
    bool ok = HGL(glGetError()) == GL_NO_ERROR;
    if (ok)
    {
        HGL(glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                      m_glTexture, 0));
        if (m_secondImage)
            HGL(glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                          m_secondImage, 0));
        ok = HGL(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)) == GL_FRAMEBUFFER_COMPLETE_EXT;
    }
    HGL(glBindTexture(GL_TEXTURE_2D, previousTexture));
    HGL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previousFramebuffer)));
    if (!ok) Unload();
    return ok;
}

// Each GL name is deleted only when non-zero and is then zeroed, so a second call deletes nothing.
// shrink_to_fit gives back the memory of the owned pixels, not just their count.
void CTexture2D::Unload()
{
    if (m_secondImage) HGL(glDeleteTextures(1, &m_secondImage));
    if (m_glTexture) HGL(glDeleteTextures(1, &m_glTexture));
    if (m_framebuffer) HGL(glDeleteFramebuffersEXT(1, &m_framebuffer));
    m_secondImage = m_glTexture = m_framebuffer = 0;
    m_width = m_height = 0;
    m_format = m_flags = 0;
    m_pixels = nullptr;
    m_ownPixels.clear();
    m_ownPixels.shrink_to_fit();
    IManagedEngineResource::Unload();
}
} // namespace Engine
