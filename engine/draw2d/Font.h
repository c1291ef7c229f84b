#pragma once
// Engine::CFont: a bitmap font resource. The `.fnt` file carries the glyph
// table and, appended to it, the glyph page textures, which are read from the
// same open file through the texture manager (one reference per page, -1 for
// a page that failed; the font still loads then and those glyphs draw
// untextured). A table that runs past the body or names a page that does not
// exist fails the load.

#include "engine/device/EngineResourceManager.h"
#include "engine/draw2d/FontData.h"

#include <cstdint>
#include <vector>

class IFile;

namespace Engine
{
class CFont : public IManagedEngineResource
{
  public:
    static constexpr int kType = 2;

    CFont(CEngine* engine, IResourceManager* manager, int32_t handle);
    ~CFont() override;

    int GetType() const override { return kType; }
    bool ReadFile(IFile* file) override;
    void Unload() override;
    bool ParseBody() override;

    const SFontData& GetData() const { return m_data; }
    float GetLineHeight() const { return m_data.lineHeight; }
    uint32_t GetPageCount() const { return m_data.pageCount; }
    const SGlyph* FindGlyph(uint32_t code) const { return m_data.FindGlyph(code); }
    int32_t GetPageTexture(uint32_t page) const { return page < m_pages.size() ? m_pages[page] : -1; }
    const std::vector<int32_t>& GetPageTextures() const { return m_pages; }

    SVector2 MeasureText(const char* text, uint32_t length, SVector2 scale) const
    {
        return Engine::MeasureText(m_data, text, length, scale);
    }
    SVector2 MeasureText(const uint16_t* text, uint32_t length, SVector2 scale) const
    {
        return Engine::MeasureText(m_data, text, length, scale);
    }
    void LayoutText(int32_t alignment, SVector2 position, SVector2 scale, float angle, const char* text,
                    uint32_t length, std::vector<SGlyphQuad>& list) const
    {
        Engine::LayoutText(m_data, m_pages, alignment, position, scale, angle, text, length, list);
    }
    void LayoutText(int32_t alignment, SVector2 position, SVector2 scale, float angle, const uint16_t* text,
                    uint32_t length, std::vector<SGlyphQuad>& list) const
    {
        Engine::LayoutText(m_data, m_pages, alignment, position, scale, angle, text, length, list);
    }

  private:
    void ReleasePages();

    SFontData m_data;
    std::vector<int32_t> m_pages;
};

using CFontManager = CEngineResourceManager<CFont, CFont::kType>;
} // namespace Engine
