/*
 * Parses a multi-material record in place and manages the texture handles its records name.
 * ParseBody skips a preamble, takes the material and texture record arrays as pointers into the
 * body, and validates both before storing anything. ReadFile then acquires one handle per texture
 * name. Unload releases the handles before clearing the record pointers, so no handle outlives its
 * record.
 */
#include "engine/geometry/MultiMaterial.h"

#include "engine/device/Engine.h"
#include "engine/materials/MaterialTypesManager.h"
#include "engine/textures/TextureManager.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Engine
{
SColor UnpackColor(uint32_t packed)
{
    // The lowest byte becomes MakeColor's first argument and the top byte its last, each divided
    // by 255. For example, a byte of 0x80 becomes 128/255, about 0.502.
    return MakeColor(float(packed & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                     float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 24) & 0xFF) / 255.0f);
}

CMultiMaterial::~CMultiMaterial()
{
    CMultiMaterial::Unload();
}

void CMultiMaterial::ReleaseTextures()
{
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    for (int32_t& handle : m_textureHandles)
    {
        // Handles are released only when a texture manager exists, but every handle is reset to -1
        // either way.
        if (handle != -1 && textures) textures->Release(handle);
        handle = -1;
    }
    m_textureHandles.clear();
}

void CMultiMaterial::Unload()
{
    ReleaseTextures();
    m_materialCount = 0;
    m_materials = nullptr;
    m_textureCount = 0;
    m_textures = nullptr;
    m_current = -1;
    m_savedGeneratorCount = 0;
    IResource::Unload();
}

bool CMultiMaterial::ParseBody()
{
    uint32_t materialCount = 0, textureCount = 0;
    if (!m_stream.Seek(IStreamIn::SEEK_FROM_CURRENT, kPreambleSize) || !m_stream.ReadValue(materialCount))
        return false;
    // The size is checked in 64 bits before the pointer is taken, so the whole array lies inside
    // the body.
    if (uint64_t(materialCount) * sizeof(SMaterialRecord) > m_stream.GetRemaining()) return false;
    const auto* materials = reinterpret_cast<const SMaterialRecord*>(m_stream.GetCurrent());
    // The size check above already bounds this skip.
    m_stream.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(materialCount) * int64_t(sizeof(SMaterialRecord)));
    if (!m_stream.ReadValue(textureCount)) return false;
    if (uint64_t(textureCount) * sizeof(STextureRecord) > m_stream.GetRemaining()) return false;
    const auto* textures = reinterpret_cast<const STextureRecord*>(m_stream.GetCurrent());
    m_stream.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(textureCount) * int64_t(sizeof(STextureRecord)));

    for (uint32_t i = 0; i < materialCount; ++i)
    {
        const SMaterialRecord& m = materials[i];
        // Each material's type must be below the type manager's type count.
        if (m.type >= CMaterialTypesManager::kTypeCount) return false;
        // A material with no textures may carry any first-texture value.
        if (m.textureCount == 0) continue;
        // A material's texture range must fit in the table. For example, firstTexture 3 with 2
        // textures needs at least 5 texture records.
        if (m.firstTexture < 0 || uint64_t(uint32_t(m.firstTexture)) + m.textureCount > textureCount)
            return false;
    }
    for (uint32_t i = 0; i < textureCount; ++i)
        if (!std::memchr(textures[i].name, 0, sizeof textures[i].name)) return false;

    m_materialCount = materialCount;
    m_materials = materials;
    m_textureCount = textureCount;
    m_textures = textures;
    // Every entry starts at -1 and stays there until ReadFile acquires handles; with no texture
    // manager, none are acquired.
    m_textureHandles.assign(textureCount, -1);
    return true;
}

bool CMultiMaterial::ReadFile(IFile* file)
{
    if (!IResource::ReadFile(file)) return false;
    CTextureManager* textures = m_engine ? m_engine->GetTextureManager() : nullptr;
    if (textures)
        for (uint32_t i = 0; i < m_textureCount; ++i)
            m_textureHandles[i] = textures->Acquire(std::string_view(m_textures[i].name));
    return true;
}

STexGen CMultiMaterial::GetTextureGenerator(uint32_t index) const
{
    const STextureRecord* t = GetTextureRecord(index);
    // An index that has no texture record gives a default generator.
    if (!t) return STexGen();
    return STexGen::Make(t->sourceSet, t->kind, t->params[0], t->params[1], t->params[2], t->params[3]);
}

} // namespace Engine
