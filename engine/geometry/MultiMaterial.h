#pragma once
// Engine::CMultiMaterial: a model's material records and texture references,
// and the per-material device state a material applies while its parts draw.
//
// Record (type 9) body: 64 bytes not interpreted; u32 material count; the
// 128-byte material records; u32 texture count; the 92-byte texture records.
// Records are used in place. A body is accepted only when every material's
// type is one of the material types, its texture range lies inside the
// texture table, and every texture name ends within its 64 bytes.
//
// Loading acquires every texture record's name from the texture manager
// (-1 when that fails: the unit then keeps whatever was bound before);
// unloading releases them.

#include "engine/device/Color.h"
#include "engine/device/RenderTypes.h"
#include "engine/geometry/EngineResource.h"

#include <cstdint>
#include <vector>

namespace Engine
{
struct SMaterialRecord
{
    uint8_t unused0[64];
    uint32_t type; // index into the material types
    uint32_t blendSource;
    uint32_t blendDestination;
    uint32_t renderFlags; // material type flags, plus 0x02 alpha test, 0x40 ambient colour
    uint32_t specular;    // packed R, G, B, A bytes
    uint32_t ambient;     // packed the same way
    uint8_t unused1[8];
    uint8_t alphaReference;
    uint8_t unused2[3];
    uint32_t drawOrder;
    int32_t firstTexture;
    uint32_t textureCount;
    uint8_t unused3[16];
};
static_assert(sizeof(SMaterialRecord) == 128);

struct STextureRecord
{
    char name[64];       // zero-terminated
    uint32_t handleSlot; // as stored in the file; the loaded handle is GetTextureHandle
    uint32_t sourceSet;
    uint32_t kind;
    float params[4];
};
static_assert(sizeof(STextureRecord) == 92);

class CMultiMaterial : public IEngineResource
{
  public:
    static constexpr int kType = 9;
    static constexpr uint32_t kPreambleSize = 64;
    static constexpr uint32_t kFlagAlphaTest = 0x02;
    static constexpr uint32_t kFlagSpecular = 0x20;
    static constexpr uint32_t kFlagAmbient = 0x40;
    static constexpr uint32_t kMaxSavedGenerators = 8;

    explicit CMultiMaterial(CEngine* engine) : IEngineResource(engine) {}
    ~CMultiMaterial() override;

    int GetType() const override { return kType; }
    // The record, then the textures of its texture records.
    bool ReadFile(IFile* file) override;
    void Unload() override;
    bool ParseBody() override;

    uint32_t GetMaterialCount() const { return m_materialCount; }
    const SMaterialRecord* GetMaterial(uint32_t index) const
    {
        return index < m_materialCount ? &m_materials[index] : nullptr;
    }
    uint32_t GetTextureCount() const { return m_textureCount; }
    const STextureRecord* GetTextureRecord(uint32_t index) const
    {
        return index < m_textureCount ? &m_textures[index] : nullptr;
    }
    int32_t GetTextureHandle(uint32_t index) const
    {
        return index < m_textureHandles.size() ? m_textureHandles[index] : -1;
    }
    STexGen GetTextureGenerator(uint32_t index) const;
    int32_t GetCurrentMaterial() const { return m_current; }

    // Sets the device state of a material and binds its textures.
    void ApplyMaterial(uint32_t index);
    // Puts back what ApplyMaterial replaced (texture bindings stay).
    void RestoreMaterial();

  private:
    void ReleaseTextures();

    uint32_t m_materialCount = 0;
    const SMaterialRecord* m_materials = nullptr;
    uint32_t m_textureCount = 0;
    const STextureRecord* m_textures = nullptr;
    std::vector<int32_t> m_textureHandles;
    int32_t m_current = -1;
    bool m_savedAlphaTest = false;
    uint8_t m_savedAlphaReference = 0;
    SColor m_savedAmbientFactor2;
    uint32_t m_savedGeneratorCount = 0;
    STexGen m_savedGenerators[kMaxSavedGenerators];
};

// Unpacks a colour stored as R, G, B, A bytes.
SColor UnpackColor(uint32_t packed);
} // namespace Engine
