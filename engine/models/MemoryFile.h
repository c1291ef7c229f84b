#pragma once
// Engine::CMemoryFile: an IFile over bytes held by the caller (tools, tests
// and fuzzers read resource files from memory with it).

#include "core/filesystem/File.h"

#include <cstddef>
#include <cstring>

namespace Engine
{
class CMemoryFile final : public IFile
{
  public:
    CMemoryFile(const void* data, size_t size)
        : m_data(static_cast<const uint8_t*>(data)), m_size(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size))
    {
    }
    bool Open(const char*) override { return true; }
    void Close() override {}
    uint32_t GetSize() const override { return m_size; }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        uint32_t left = m_size - m_position;
        uint32_t n = count < left ? count : left;
        if (n) std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        return n;
    }
    uint32_t GetPosition() const { return m_position; }

  private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
};
} // namespace Engine
