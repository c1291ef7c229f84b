// Viewports, render targets and copies of the back buffer.

#include "engine/device/Engine.h"

#include "engine/device/FrameCapture.h"
#include "engine/device/GLCalls.h"

namespace Engine
{
// Returns the height of the current render target, or the screen height when DescribeTexture does
// not know m_renderTarget.
uint32_t CEngine::GetTargetHeight() const
{
    STextureBinding target;
    return m_textures && m_textures->DescribeTexture(m_renderTarget, target) ? target.height : m_screenHeight;
}

// For a target 600 high and a viewport at y 100 with height 200, GL gets y = 600 - 100 - 200 =
// 300. Negative sizes are sent as 0.
void CEngine::SendViewport()
{
    // Viewports count y downward from the top of the target; GL counts upward
    // from its bottom.
    int32_t glY = int32_t(GetTargetHeight()) - m_viewport.y - m_viewport.height;
    HGL(glViewport(m_viewport.x, glY, m_viewport.width < 0 ? 0 : m_viewport.width,
                   m_viewport.height < 0 ? 0 : m_viewport.height));
    HGL(glDepthRange(m_viewport.minZ, m_viewport.maxZ));
}

void CEngine::SetViewport(const SViewport& viewport)
{
    if (ViewportsEqual(viewport, m_viewport)) return;
    m_viewport = viewport;
    // Any viewport change invalidates the cached 2D projections, which are built from the viewport
    // size.
    m_2DValid = false;
    SendViewport();
}

// This only saves the current viewport. PopViewport ignores an empty stack.
void CEngine::PushViewport()
{
    m_viewportStack.push_back(m_viewport);
    ++m_viewportNesting;
}

void CEngine::PushViewport(const SViewport& viewport)
{
    PushViewport();
    SetViewport(viewport);
}

void CEngine::PopViewport()
{
    if (m_viewportStack.empty()) return;
    m_viewport = m_viewportStack.back();
    m_viewportStack.pop_back();
    --m_viewportNesting;
    m_2DValid = false;
    SendViewport();
}

void CEngine::BindFramebuffer(int32_t texture)
{
    STextureBinding target;
    bool known = m_textures && m_textures->DescribeTexture(texture, target);
    HGL(glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, known ? target.framebuffer : 0));
}

// Saves the current target and viewport together, takes a reference on the texture and binds its
// framebuffer. The viewport then covers the whole texture but keeps the depth range. Each
// successful push needs a PopRenderTarget, which releases that reference.
bool CEngine::PushRenderTarget(int32_t texture, bool clear)
{
    STextureBinding target;
    // Only textures with a framebuffer can be drawn into.
    if (!m_textures || !m_textures->DescribeTexture(texture, target) || !target.framebuffer) return false;
    m_renderTargetStack.push_back({m_renderTarget, m_viewport});
    ++m_renderTargetNesting;
    m_renderTarget = texture;
    m_textures->AcquireTexture(texture);
    BindFramebuffer(texture);
    m_renderTargetViewport = SViewport();
    m_renderTargetViewport.width = int32_t(target.width);
    m_renderTargetViewport.height = int32_t(target.height);
    m_renderTargetViewport.minZ = m_viewport.minZ;
    m_renderTargetViewport.maxZ = m_viewport.maxZ;
    m_viewport = m_renderTargetViewport;
    m_2DValid = false;
    SendViewport();
    if (clear)
    {
        // The clear obeys the depth mask and the scissor test: both as the cache says.
        if (!m_depthWrite) HGL(glDepthMask(GL_TRUE));
        HGL(glClearDepth(1.0));
        HGL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        if (!m_depthWrite) HGL(glDepthMask(GL_FALSE));
    }
    return true;
}

// Binds the saved target before releasing the one being left, and restores the saved viewport
// rather than recomputing it.
void CEngine::PopRenderTarget()
{
    if (m_renderTargetStack.empty()) return;
    SRenderTargetEntry entry = m_renderTargetStack.back();
    m_renderTargetStack.pop_back();
    --m_renderTargetNesting;
    BindFramebuffer(entry.texture);
    int32_t left = m_renderTarget;
    m_renderTarget = entry.texture;
    if (m_textures && left != -1) m_textures->ReleaseTexture(left);
    m_viewport = entry.viewport;
    m_2DValid = false;
    SendViewport();
}

// The texture is bound on unit 0 through SetTexture, so it stays bound and referenced there
// afterwards. The rectangle is copied to the texture's origin, with y counted from the top of the
// screen and turned into GL's bottom-up origin.
void CEngine::CopyBackBufferToTexture(int32_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
                                      bool clearAfter)
{
    STextureBinding object;
    if (!m_textures || !m_textures->DescribeTexture(texture, object) || !object.glTexture || width <= 0 ||
        height <= 0)
        return;
    SetTexture(0, texture);
    SelectUnit(0);
    // GL_BACK is selected only when drawing to the window.
    if (m_renderTarget == -1) HGL(glReadBuffer(GL_BACK));
    int32_t glY = int32_t(m_screenHeight) - y - height;
    HGL(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, glY, width, height));
    m_textures->MarkTextureContentsValid(texture);
    if (clearAfter)
    {
        // The scissor limits the clear to the rectangle just copied.
        HGL(glEnable(GL_SCISSOR_TEST));
        HGL(glScissor(x, glY, width, height));
        if (!m_depthWrite) HGL(glDepthMask(GL_TRUE));
        HGL(glClearDepth(1.0));
        HGL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        if (!m_depthWrite) HGL(glDepthMask(GL_FALSE));
        HGL(glDisable(GL_SCISSOR_TEST));
    }
}

void CEngine::CopyBackBufferToSecondTexture(int32_t texture, int32_t x, int32_t y, int32_t width,
                                            int32_t height, bool clearAfter)
{
    STextureBinding object;
    if (!m_textures || !m_textures->DescribeTexture(texture, object) || !object.secondImage || width <= 0 ||
        height <= 0)
        return;
    // The second image is bound directly, outside m_boundTextures, so the unit's tracked texture
    // is released first and no reference is taken.
    ReleaseTextureBinding(0);
    SelectUnit(0);
    HGL(glBindTexture(GL_TEXTURE_2D, object.secondImage));
    if (m_renderTarget == -1) HGL(glReadBuffer(GL_BACK));
    int32_t glY = int32_t(m_screenHeight) - y - height;
    HGL(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, glY, width, height));
    if (clearAfter)
    {
        HGL(glEnable(GL_SCISSOR_TEST));
        HGL(glScissor(x, glY, width, height));
        if (!m_depthWrite) HGL(glDepthMask(GL_TRUE));
        HGL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        if (!m_depthWrite) HGL(glDepthMask(GL_FALSE));
        HGL(glDisable(GL_SCISSOR_TEST));
    }
    // Unit 0 is left without a texture.
    HGL(glBindTexture(GL_TEXTURE_2D, m_whiteTexture));
}

// Reads the whole screen at its cached size.
bool CEngine::ReadBackBuffer(std::vector<uint8_t>& pixels)
{
    return ReadFrame(int(m_screenWidth), int(m_screenHeight), pixels);
}
} // namespace Engine
