// Applying a material on the device: kept apart from the record reader, so
// that programs which only read models (the tool) never link the device.

#include "engine/geometry/MultiMaterial.h"

#include "engine/device/Engine.h"

#include <algorithm>

namespace Engine
{
// Reads its work from the material's render flags: alpha test, specular and ambient are set only
// when their flag is set. Alpha test and ambient are saved first so RestoreMaterial can put them
// back; then each handled unit gets this material's generator and texture.
void CMultiMaterial::ApplyMaterial(uint32_t index)
{
    const SMaterialRecord* m = GetMaterial(index);
    if (!m || !m_engine) return;
    CEngine& engine = *m_engine;
    // RestoreMaterial reads the flags of this index to know which states to undo.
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
    // Example: a material with 3 textures on a device with 2 generators handles units 0 and 1
    // only.
    uint32_t count = std::min({m->textureCount, engine.GetTexGenCount(), kMaxSavedGenerators});
    m_savedGeneratorCount = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t record = uint32_t(m->firstTexture) + i;
        m_savedGenerators[i] = engine.GetTexGen(i);
        engine.SetTexGen(i, GetTextureGenerator(record));
        int32_t handle = GetTextureHandle(record);
        // A texture that failed to load (-1) leaves the unit's earlier binding in place.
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
    // Generators go back in reverse order of their saves.
    for (uint32_t i = m_savedGeneratorCount; i-- > 0;)
        engine.SetTexGen(i, m_savedGenerators[i]);
    m_savedGeneratorCount = 0;
    if (m->renderFlags & kFlagAmbient) engine.SetAmbientFactor2(m_savedAmbientFactor2);
    if (m->renderFlags & kFlagAlphaTest) engine.SetAlphaTest(m_savedAlphaTest, m_savedAlphaReference);
    m_current = -1;
}
} // namespace Engine
