/*
 * Builds textures for the manager and answers per-handle queries for the device. AcquireWith
 * stores a creation request in m_request, calls Acquire, then resets it. CreateResource is the
 * override the base manager calls to make a new texture, and it copies that request onto the
 * texture so that Load knows whether to read by name, build a copy or render target, or read from
 * an open file. The request must be set before Acquire and cleared after it. The queries and
 * setters look up the handle and, when it is unknown, do nothing or report zeros or false.
 */
#include "engine/textures/TextureManager.h"

#include "engine/textures/PixelFormat.h"

namespace Engine
{
CTexture2D* CTextureManager::CreateResource(int32_t handle)
{
    CTexture2D* texture = CEngineResourceManager::CreateResource(handle);
    // A plain Acquire reaches here with the default request, so the texture loads by name
    // (FROM_NAME).
    if (texture) texture->SetCreateRequest(m_request);
    return texture;
}

int32_t CTextureManager::AcquireWith(std::string_view name, const CTexture2D::SCreateRequest& request)
{
    // Acquire finds a registered name first; otherwise the new texture gets
    // the request and Load carries it out instead of reading a file.
    m_request = request;
    int32_t handle = Acquire(name);
    // Clearing the request stops later plain acquires from inheriting it. This also runs when
    // Acquire found the name already registered and the request went unused.
    m_request = CTexture2D::SCreateRequest();
    return handle;
}

int32_t CTextureManager::CreateCopyTarget(std::string_view name, uint32_t width, uint32_t height,
                                          uint32_t format)
{
    CTexture2D::SCreateRequest request;
    request.kind = CTexture2D::SCreateRequest::COPY_TARGET;
    request.width = width;
    request.height = height;
    request.format = format;
    return AcquireWith(name, request);
}

int32_t CTextureManager::CreateRenderTarget(std::string_view name, uint32_t width, uint32_t height,
                                            uint32_t colorFormat, uint32_t depthFormat)
{
    CTexture2D::SCreateRequest request;
    request.kind = CTexture2D::SCreateRequest::RENDER_TARGET;
    request.width = width;
    request.height = height;
    request.format = colorFormat;
    request.depthFormat = depthFormat;
    return AcquireWith(name, request);
}

int32_t CTextureManager::AcquireFromFile(std::string_view name, IFile* file)
{
    CTexture2D::SCreateRequest request;
    request.kind = CTexture2D::SCreateRequest::FROM_OPEN_FILE;
    request.file = file;
    return AcquireWith(name, request);
}

uint32_t CTextureManager::GetTextureFlags(int32_t handle) const
{
    const CTexture2D* texture = Get(handle);
    return texture ? texture->GetFlags() : 0;
}

void CTextureManager::GetTextureSize(int32_t handle, uint32_t* width, uint32_t* height) const
{
    const CTexture2D* texture = Get(handle);
    // Null out-pointers are skipped, and an unknown handle reports 0 x 0.
    if (width) *width = texture ? texture->GetWidth() : 0;
    if (height) *height = texture ? texture->GetHeight() : 0;
}

void CTextureManager::SetTextureWrap(int32_t handle, uint32_t wrap)
{
    if (CTexture2D* texture = Get(handle)) texture->ApplyWrap(wrap);
}

void CTextureManager::SetTextureFilter(int32_t handle, uint32_t minFilter, uint32_t magFilter)
{
    if (CTexture2D* texture = Get(handle)) texture->ApplyFilter(minFilter, magFilter);
}
bool CTextureManager::DescribeTexture(int32_t handle, STextureBinding& out) const
{
    const CTexture2D* texture = Get(handle);
    // When the handle is unknown, out is left untouched and false is returned.
    if (!texture) return false;
    out.glTexture = texture->GetGLTexture();
    out.secondImage = texture->GetSecondImage();
    out.framebuffer = texture->GetFramebuffer();
    out.width = texture->GetWidth();
    out.height = texture->GetHeight();
    return true;
}

void CTextureManager::MarkTextureContentsValid(int32_t handle)
{
    // The flag is only ever OR'd in here, and nothing in this manager clears it.
    if (CTexture2D* texture = Get(handle)) texture->SetFlags(texture->GetFlags() | TEXTURE_FLAG_CONTENTS_VALID);
}
} // namespace Engine
