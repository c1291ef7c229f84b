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
    if (uint64_t(materialCount) * sizeof(SMaterialRecord) > m_stream.GetRemaining()) return false;
    const auto* materials = reinterpret_cast<const SMaterialRecord*>(m_stream.GetCurrent());
    m_stream.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(materialCount) * int64_t(sizeof(SMaterialRecord)));
    if (!m_stream.ReadValue(textureCount)) return false;
    if (uint64_t(textureCount) * sizeof(STextureRecord) > m_stream.GetRemaining()) return false;
    const auto* textures = reinterpret_cast<const STextureRecord*>(m_stream.GetCurrent());
    m_stream.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(textureCount) * int64_t(sizeof(STextureRecord)));

    for (uint32_t i = 0; i < materialCount; ++i)
    {
        const SMaterialRecord& m = materials[i];
        if (m.type >= CMaterialTypesManager::kTypeCount) return false;
        if (m.textureCount == 0) continue;
        if (m.firstTexture < 0 || uint64_t(uint32_t(m.firstTexture)) + m.textureCount > textureCount)
            return false;
    }
    for (uint32_t i = 0; i < textureCount; ++i)
        if (!std::memchr(textures[i].name, 0, sizeof textures[i].name)) return false;

    m_materialCount = materialCount;
    m_materials = materials;
    m_textureCount = textureCount;
    m_textures = textures;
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
    if (!t) return STexGen();
    return STexGen::Make(t->sourceSet, t->kind, t->params[0], t->params[1], t->params[2], t->params[3]);
}

void CMultiMaterial::ApplyMaterial(uint32_t index)
{
    const SMaterialRecord* m = GetMaterial(index);
    if (!m || !m_engine) return;
    CEngine& engine = *m_engine;
    m_current = int32_t(index);
    if (m->renderFlags & kFlagAlphaTest)
    {
        m_savedAlphaTest = engine.GetAlphaTest();
        m_savedAlphaReference = engine.GetAlphaReference();
        engine.SetAlphaTest(true, m->alphaReference);
    }
    if (m->renderFlags & kFlagSpecular) engine.SetSpecularColor(UnpackColor(m->specular));
    if (m->renderFlags & kFlagAmbient)
    {
        m_savedAmbientFactor2 = engine.GetAmbientFactor2();
        engine.SetAmbientFactor2(UnpackColor(m->ambient));
    }
    uint32_t count = std::min({m->textureCount, engine.GetTexGenCount(), kMaxSavedGenerators});
    m_savedGeneratorCount = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t record = uint32_t(m->firstTexture) + i;
        m_savedGenerators[i] = engine.GetTexGen(i);
        engine.SetTexGen(i, GetTextureGenerator(record));
        int32_t handle = GetTextureHandle(record);
        if (handle != -1) engine.SetTexture(i, handle);
    }
}

void CMultiMaterial::RestoreMaterial()
{
    const SMaterialRecord* m = m_current >= 0 ? GetMaterial(uint32_t(m_current)) : nullptr;
    if (!m || !m_engine)
    {
        m_current = -1;
        return;
    }
    CEngine& engine = *m_engine;
    for (uint32_t i = m_savedGeneratorCount; i-- > 0;)
        engine.SetTexGen(i, m_savedGenerators[i]);
    m_savedGeneratorCount = 0;
    if (m->renderFlags & kFlagAmbient) engine.SetAmbientFactor2(m_savedAmbientFactor2);
    if (m->renderFlags & kFlagAlphaTest) engine.SetAlphaTest(m_savedAlphaTest, m_savedAlphaReference);
    m_current = -1;
}
} // namespace Engine
