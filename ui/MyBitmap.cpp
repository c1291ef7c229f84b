/*
 * Holds one texture handle from the engine's texture manager and draws it each frame as a rotated
 * rectangle, either whole or one cell of an atlas. A handle of -1 means nothing is held, and
 * Render then draws a plain coloured rectangle. SetAnimation checks the grid, and SetFrame and
 * Update share the frame time from which the current cell is derived.
 */
#include "ui/MyBitmap.h"

#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "engine/textures/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// Source alpha, one minus source alpha.
constexpr uint32_t kBlendSource = 4;
constexpr uint32_t kBlendDestination = 5;

// Null when there is no engine; every caller checks for it, so the bitmap still runs without one.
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
    // Resetting to -1 on every path means Clear followed by the destructor releases the handle
    // only once.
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
    // Any negative result of Acquire becomes -1, the one "no texture" value the rest of the class
    // tests for.
    if (m_texture < 0) m_texture = -1;
}

void CMyBitmap::SetSpin(bool spin, float degreesPerSecond)
{
    m_spin = spin;
    m_spinSpeed = degreesPerSecond;
}

void CMyBitmap::SetAnimation(int32_t rows, int32_t columns, int32_t frames, float framesPerSecond, bool loop)
{
    // Example: rows 2, columns 3, frames 10 gives six cells and so six frames; rows 0 clears the
    // grid, IsAnimated turns false and the whole texture is drawn.
    if (rows < 1 || columns < 1 || rows > 4096 || columns > 4096)
    {
        m_rows = m_columns = 0;
        m_frames = 1;
    }
    else
    {
        m_rows = rows;
        m_columns = columns;
        const int32_t cells = rows * columns;
        m_frames = frames >= 1 && frames <= cells ? frames : cells;
    }
    m_framesPerSecond = std::isfinite(framesPerSecond) && framesPerSecond > 0.0f ? framesPerSecond : 0.0f;
    m_loop = loop;
    // Restarts on the first cell with its frame time.
    SetFrame(0);
}

void CMyBitmap::SetFrame(int32_t frame)
{
    m_frame = frame >= 0 && frame < m_frames ? frame : 0;
    // Starts the clock at the beginning of that frame: frame 2 at 8 frames per second is 0.25 s.
    m_frameTime = m_framesPerSecond > 0.0f ? static_cast<float>(m_frame) / m_framesPerSecond : 0.0f;
}

void CMyBitmap::Update(float dt)
{
    if (!IsVisible()) return;
    if (IsAnimated() && m_framesPerSecond > 0.0f && m_frames > 1)
    {
        // Example: 8 frames at 4 per second last 2 s; a looping clock at 2.5 s wraps to 0.5 s,
        // frame 2. A non-looping clock stops at 2 s, which would give frame 8, so the last frame,
        // 7, is kept instead.
        const float length = static_cast<float>(m_frames) / m_framesPerSecond;
        m_frameTime += std::max(dt, 0.0f);
        if (m_loop) m_frameTime = std::fmod(m_frameTime, length);
        else m_frameTime = std::min(m_frameTime, length);
        int32_t frame = static_cast<int32_t>(m_frameTime * m_framesPerSecond);
        m_frame = frame < m_frames ? frame : m_frames - 1;
    }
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
        if (m_texture >= 0 && IsAnimated())
        {
            // Cells are counted from the top row; texture rows start at the bottom.
            const float cw = 1.0f / static_cast<float>(m_columns), ch = 1.0f / static_cast<float>(m_rows);
            // Example: 2 rows by 4 columns, frame 5 is column 1, row 1: u 0.25, v 0.5, and the
            // rectangle runs to 0.5, 0.0.
            const float u = static_cast<float>(m_frame % m_columns) * cw;
            const float v = 1.0f - static_cast<float>(m_frame / m_columns) * ch;
            engine->Get2DRenderer()->AddTexturedRectWindow(GetCenter(), size, m_rotation, m_texture, color,
                                                           {u, v, u + cw, v - ch}, kBlendSource,
                                                           kBlendDestination);
        }
        else if (m_texture >= 0)
            engine->Get2DRenderer()->AddTexturedRectRotated(GetCenter(), size, m_rotation, m_texture, color, false,
                                                            kBlendSource, kBlendDestination);
        else
            engine->Get2DRenderer()->AddRectBlendRotated(GetCenter(), size, m_rotation, color, kBlendSource,
                                                         kBlendDestination);
    }
    CControl::Render(dt);
}
