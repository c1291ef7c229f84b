#pragma once
// Helpers of the geometry buffer tests: an open file over bytes in memory
// (nested records are read one after another from the same file) and small
// meshes made with the asset writer.

#include "core/filesystem/File.h"
#include "engine/geometry/EngineResource.h"
#include "tools/assetlib/MeshWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

class CBytesFile final : public IFile
{
  public:
    explicit CBytesFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool Open(const char*) override { return true; }
    void Close() override {}
    uint32_t GetSize() const override { return uint32_t(m_bytes.size()); }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        uint32_t n = std::min<uint32_t>(count, uint32_t(m_bytes.size()) - m_position);
        if (n) std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }
    uint32_t GetPosition() const { return m_position; }

  private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_position = 0;
};

// Releases a resource when the test ends.
template <class T> struct SReleaser
{
    void operator()(T* resource) const
    {
        if (resource) resource->Release();
    }
};
template <class T> using TResourcePtr = std::unique_ptr<T, SReleaser<T>>;

template <class T>
TResourcePtr<T> LoadRecord(const std::vector<uint8_t>& bytes, Engine::CEngine* engine = nullptr)
{
    CBytesFile file(bytes);
    return TResourcePtr<T>(Engine::LoadEngineResource<T>(engine, &file));
}

// A unit quad in the xy plane with the attributes of format, drawn as two
// triangles (one part with material 0).
inline SMeshDesc MakeQuadMesh(uint32_t format = 0x132, uint32_t indexFormat = 1)
{
    SMeshDesc mesh;
    mesh.vertices.format = format;
    mesh.vertices.vertexCount = 4;
    mesh.vertices.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh.vertices.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    mesh.vertices.colors = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    mesh.vertices.texCoords[0] = {0, 0, 1, 0, 1, 1, 0, 1};
    SMeshPartDesc part;
    part.indices.indexFormat = indexFormat;
    part.indices.indices = {0, 1, 2, 0, 2, 3};
    mesh.parts.push_back(part);
    ComputeMeshBounds(mesh);
    return mesh;
}

inline void Poke32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
