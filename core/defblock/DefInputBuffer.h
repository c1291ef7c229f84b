#pragma once
// The whole text of one definition-block file, kept alive (by reference) for
// as long as some node of a shallow parse may still be expanded from it.
//
// The text lives in one block whose allocated size is the text size rounded up
// to a multiple of 32, the padding zeroed. Only the first 255 characters of the
// file name are kept.

#include "core/refcount/RefCounted.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace DefinitionBlock
{
class CDefInputBuffer : public IRefCounted
{
  public:
    static constexpr size_t kMaxNameLength = 255;

    // Adopts a block of at least size bytes (as the file system's ReadWholeFile
    // returns it).
    CDefInputBuffer(std::unique_ptr<uint8_t[]> data, uint32_t size, std::string_view name);
    // A padded copy of size bytes of text.
    static CDefInputBuffer* CreateCopy(const void* text, uint32_t size, std::string_view name);

    const char* GetText() const { return reinterpret_cast<const char*>(m_data.get()); }
    uint32_t GetSize() const { return m_size; }
    const char* GetName() const { return m_name; }

  private:
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_size = 0;
    char m_name[kMaxNameLength + 1] = {};
};
} // namespace DefinitionBlock
