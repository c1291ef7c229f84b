/*
 * Loads an image segment's texture and size keys and draws it as a rotated quad in the film's
 * letterbox, mapping project units to draw units. A texture handle of -1 means none; ReadKeys and
 * Release give back what was acquired.
 */
#include "sequences/CinematicImage.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/textures/TextureManager.h"
#include "sequences/Cinematic.h"

#include <cmath>

using namespace CinematicFormat;

bool CCinematicImage::ReadKeys(const CDefBlock& block, float defaultStart)
{
    const bool ok = CCinematicGraphic::ReadKeys(block, defaultStart);
    SImageKeys keys;
    ReadImageKeys(block, &keys);
    Engine::CEngine* engine = Engine::CEngine::Get();
    Engine::CTextureManager* textures = engine ? engine->GetTextureManager() : nullptr;
    // Any texture from an earlier read is given back first, so reading keys again does not hold
    // two references.
    if (m_texture != -1 && textures) textures->Release(m_texture);
    m_texture = -1;
    float defaultX = m_parent ? m_parent->GetProjectSizeX() : kDefaultProjectSizeX;
    float defaultY = m_parent ? m_parent->GetProjectSizeY() : kDefaultProjectSizeY;
    if (keys.hasImage && textures)
    {
        m_texture = textures->Acquire(keys.image);
        if (m_texture != -1)
        {
            uint32_t width = 0, height = 0;
            textures->GetTextureSize(m_texture, &width, &height);
            // The texture's pixel size replaces the project size as the default: a 256 x 128
            // texture with no size keys gives m_sizeX 256 and m_sizeY 128.
            defaultX = float(width);
            defaultY = float(height);
        }
    }
    m_sizeX = keys.hasSizeX ? keys.sizeX : defaultX;
    m_sizeY = keys.hasSizeY ? keys.sizeY : defaultY;
    m_sourceBlend = keys.sourceBlend;
    m_destinationBlend = keys.destinationBlend;
    return ok;
}

void CCinematicImage::Release()
{
    if (m_texture != -1)
    {
        Engine::CEngine* engine = Engine::CEngine::Get();
        if (engine && engine->GetTextureManager()) engine->GetTextureManager()->Release(m_texture);
        m_texture = -1;
    }
    CCinematicGraphic::Release();
}

void CCinematicImage::Draw()
{
    // Images whose effective alpha is near zero draw nothing; without a parent there is no layout
    // or project size to map with.
    if (std::fabs(m_effectiveAlpha) <= kTolerance || !m_parent) return;
    Engine::CEngine* engine = Engine::CEngine::Get();
    Engine::C2DRenderer* renderer = engine ? engine->Get2DRenderer() : nullptr;
    if (!renderer) return;
    const SCinematicLayout& layout = m_parent->GetLayout();
    // Project units to draw units: a project 640 wide with a virtual draw width of 1280 gives sx
    // 2, so an X of 100 centres the quad at 200.
    const float sx = layout.virtualDrawWidth / m_parent->GetProjectSizeX();
    const float sy = layout.drawHeight / m_parent->GetProjectSizeY();
    const Math::SVector2 centre{GetX() * sx, GetY() * sy};
    const Math::SVector2 size{m_sizeX * sx * GetScaleX(), m_sizeY * sy * GetScaleY()};
    const Engine::SColor color{m_color[0], m_color[1], m_color[2], m_color[3]};
    // Without a texture, the same quad is drawn as a plain coloured rectangle with the same blend
    // factors.
    if (m_texture != -1)
        renderer->AddTexturedRectRotated(centre, size, GetRotation(), m_texture, color, false, m_sourceBlend,
                                         m_destinationBlend);
    else
        renderer->AddRectBlendRotated(centre, size, GetRotation(), color, m_sourceBlend, m_destinationBlend);
}
