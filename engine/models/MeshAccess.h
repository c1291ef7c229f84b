#pragma once
// How models read the geometry classes: one place that knows the buffer,
// mesh and multi-material accessors, so the model code reads as the model
// format does.

#include "core/math/Bounds.h"

#include <cstdint>

class IFile;

namespace Engine
{
class CEngine;
class CMesh;
class CMultiMaterial;
class CVertexBuffer;
class CIndexBuffer;

namespace MeshAccess
{
// Loading and destroying the nested records (null when the record fails).
CMultiMaterial* LoadMultiMaterial(CEngine* engine, IFile* file);
CMesh* LoadMesh(CEngine* engine, IFile* file);
void Destroy(CMultiMaterial* materials);
void Destroy(CMesh* mesh);

int32_t GetBone(const CMesh* mesh);
uint32_t GetFlags(const CMesh* mesh);
SAABox GetBox(const CMesh* mesh);
// The 8 words of the extra block, or null when the mesh has none.
const uint32_t* GetExtra(const CMesh* mesh);
CVertexBuffer* GetVertexBuffer(const CMesh* mesh);
uint32_t GetPartCount(const CMesh* mesh);
uint32_t GetPartMaterial(const CMesh* mesh, uint32_t part);
CIndexBuffer* GetPartIndices(const CMesh* mesh, uint32_t part);

struct SStreamView
{
    const uint8_t* data = nullptr;
    uint32_t vertexCount = 0;
};
// The stream of one attribute flag, inside the buffer's data; false when the
// buffer has no such stream.
bool GetStream(const CVertexBuffer* buffer, uint32_t flag, SStreamView& out);
uint32_t GetFormat(const CVertexBuffer* buffer);
// The smallest vertex count over the buffer's streams (0 without streams).
uint32_t GetMinVertexCount(const CVertexBuffer* buffer);

struct SIndexView
{
    const uint8_t* indices = nullptr; // after the 4-byte header
    uint32_t count = 0;
    uint32_t indexSize = 2; // 1 or 2 bytes
};
bool GetIndices(const CIndexBuffer* buffer, SIndexView& out);
inline uint32_t ReadIndex(const SIndexView& view, uint32_t i)
{
    return view.indexSize == 1 ? view.indices[i]
                               : uint32_t(view.indices[2 * i]) | uint32_t(view.indices[2 * i + 1]) << 8;
}

uint32_t GetMaterialCount(const CMultiMaterial* materials);
// The 128-byte material record's fields the model instance submits with.
struct SMaterialView
{
    uint32_t type = 0;
    uint32_t blendSource = 1, blendDestination = 0;
    uint32_t renderFlags = 0;
    uint32_t drawOrder = 0;
};
bool GetMaterial(const CMultiMaterial* materials, uint32_t index, SMaterialView& out);
void ApplyMaterial(CMultiMaterial* materials, uint32_t index);
void RestoreMaterial(CMultiMaterial* materials);
} // namespace MeshAccess
} // namespace Engine
