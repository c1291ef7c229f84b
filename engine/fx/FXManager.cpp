/*
 * Sets up and tears down the electric-ray effect state. Init runs Shutdown first, then acquires
 * the shared default texture and creates the dynamic quad buffer. CreateRay and DestroyRay keep
 * m_rays as the list of live rays. Shutdown destroys the rays, returns the texture handle and
 * destroys the buffer, then resets each to its empty value, so it is harmless to run it again from
 * the destructor.
 */
#include "engine/fx/FXManager.h"

#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/device/Engine.h"
#include "engine/textures/TextureManager.h"

#include <algorithm>
#include <new>

namespace Engine
{
bool CFXManager::Init()
{
    // Freeing first means a second Init releases the previous rays, texture and buffer instead of
    // leaking them.
    Shutdown();
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    // A missing texture leaves the rays untextured rather than failing the engine.
    m_texture = textures ? textures->Acquire(kDefaultTexture) : -1;
    m_vertices.reserve(1024);
    // With no engine there is no device to create a buffer on, so Init still succeeds and m_buffer
    // stays null.
    if (!m_engine) return true;
    m_buffer = m_engine->CreatePrimitiveBuffer(kBufferFormat, PRIM_QUADS, kBufferSize, true);
    return m_buffer != nullptr;
}

void CFXManager::Shutdown()
{
    // DestroyRay erases the ray it is given, so taking it from the back shrinks the list on each
    // pass and the loop ends.
    while (!m_rays.empty())
        DestroyRay(m_rays.back());
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    if (m_texture != -1 && textures) textures->Release(m_texture);
    m_texture = -1;
    if (m_buffer && m_engine) m_engine->DestroyBuffer(m_buffer);
    m_buffer = nullptr;
}

CElectricRay* CFXManager::CreateRay(const char* textureName)
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    // When textureName is null or there is no texture manager, -1 is passed to the ray.
    int32_t texture = textureName && textures ? textures->Acquire(textureName) : -1;
    CElectricRay* ray = new (std::nothrow) CElectricRay(m_engine, this, texture);
    if (!ray)
    {
        // The ray was never built, so the reference just acquired is given back here; nothing else
        // would release it.
        if (texture != -1) textures->Release(texture);
        return nullptr;
    }
    m_rays.push_back(ray);
    return ray;
}

void CFXManager::DestroyRay(CElectricRay* ray)
{
    auto it = std::find(m_rays.begin(), m_rays.end(), ray);
    // A pointer not in the list is ignored, so a ray is never released twice through this path.
    if (it == m_rays.end()) return;
    m_rays.erase(it);
    ray->Release(); // the ray gives its texture back when the last reference goes
}
} // namespace Engine
