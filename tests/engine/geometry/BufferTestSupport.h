#pragma once
// Helpers of the geometry buffer tests: an open file over bytes in memory
// (nested records are read one after another from the same file) and small
// meshes made with the asset writer.

#include "core/filesystem/File.h"
#include "core/refcount/RefPtr.h"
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

template <class T> TRefPtr<T> LoadRecord(const std::vector<uint8_t>& bytes, Engine::CEngine* engine = nullptr)
{
    CBytesFile file(bytes);
    return TRefPtr<T>::Adopt(Engine::LoadEngineResource<T>(engine, &file));
}


inline void Poke32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
