#include "engine/draw2d/Font.h"

#include "core/filesystem/File.h"
#include "core/filesystem/ResourceHeader.h"
#include "engine/device/Engine.h"
#include "engine/textures/TextureManager.h"

#include <cstdio>
#include <string>

namespace Engine
{
CFont::CFont(CEngine* engine, IResourceManager* manager, int32_t handle)
    : IManagedEngineResource(engine, manager, handle)
{
}

CFont::~CFont()
{
    CFont::Unload();
}

bool CFont::ParseBody()
{
    return ParseFontBody(m_stream, m_data);
}

bool CFont::ReadFile(IFile* file)
{
    if (!IManagedEngineResource::ReadFile(file))
    {
        Unload();
        return false;
    }
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    // Page names derive from a bounded prefix of the font's name, so two fonts
    // sharing a long prefix share their pages, as they always have.
    std::string prefix = GetName().substr(0, 63);
    // Every page needs at least a resource header, so a count beyond what the
    // file can hold is damage; after a failed page the read position is lost,
    // so the pages behind it stay -1 (GetPageTexture answers -1 past the list).
    uint32_t possible = file->GetSize() / kResourceHeaderSize;
    uint32_t count = m_data.pageCount < possible ? m_data.pageCount : possible;
    for (uint32_t i = 0; i < count; ++i)
    {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%u", i);
        int32_t page = textures ? textures->AcquireFromFile(prefix + suffix, file) : -1;
        m_pages.push_back(page);
        if (page == -1) break;
    }
    return true;
}

void CFont::ReleasePages()
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    for (int32_t page : m_pages)
        if (page != -1 && textures) textures->Release(page);
    m_pages.clear();
}

void CFont::Unload()
{
    ReleasePages();
    m_data = SFontData();
    IManagedEngineResource::Unload();
}
} // namespace Engine
