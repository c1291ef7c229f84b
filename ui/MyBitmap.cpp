#include "ui/MyBitmap.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/textures/TextureManager.h"

namespace
{
// Source alpha, one minus source alpha.
constexpr uint32_t kBlendSource = 4;
constexpr uint32_t kBlendDestination = 5;

Engine::CTextureManager* Textures()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    return engine ? engine->GetTextureManager() : nullptr;
}
} // namespace

CMyBitmap::~CMyBitmap()
{
    ReleaseTexture();
}

void CMyBitmap::Clear()
{
    ReleaseTexture();
}

void CMyBitmap::ReleaseTexture()
{
    if (m_texture >= 0)
        if (Engine::CTextureManager* textures = Textures()) textures->Release(m_texture);
    m_texture = -1;
}

void CMyBitmap::SetTexture(const std::string& path)
{
    m_texturePath = path;
    ReleaseTexture();
    if (path.empty()) return;
    if (Engine::CTextureManager* textures = Textures()) m_texture = textures->Acquire(path);
    if (m_texture < 0) m_texture = -1;
}

void CMyBitmap::SetSpin(bool spin, float degreesPerSecond)
{
    m_spin = spin;
    m_spinSpeed = degreesPerSecond;
}

void CMyBitmap::Update(float dt)
{
    if (!IsVisible()) return;
    if (m_spin)
    {
        m_rotation += m_spinSpeed * dt;
        if (m_rotation > 360.0f) m_rotation -= 360.0f;
        else if (m_rotation < 0.0f) m_rotation += 360.0f;
    }
    CControl::Update(dt);
}

void CMyBitmap::Render(float dt)
{
    if (!IsVisible()) return;
    Engine::CEngine* engine = Engine::CEngine::Get();
    if (engine && engine->Get2DRenderer())
    {
        float s = GetEffectiveScale();
        SVector2 size{m_size.x * s, m_size.y * s};
        Engine::SColor color = GetEffectiveColor();
        if (m_texture >= 0)
            engine->Get2DRenderer()->AddTexturedRectRotated(GetCenter(), size, m_rotation, m_texture, color, false,
                                                            kBlendSource, kBlendDestination);
        else
            engine->Get2DRenderer()->AddRectBlendRotated(GetCenter(), size, m_rotation, color, kBlendSource,
                                                         kBlendDestination);
    }
    CControl::Render(dt);
}
