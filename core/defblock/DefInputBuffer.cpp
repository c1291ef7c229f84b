/*
 * Builds input buffers, either by adopting a caller's block (a null block is kept with size 0) or
 * by copying the text into a zeroed block padded to a multiple of 32 bytes, keeping a truncated,
 * terminated copy of the name.
 */
#include "core/defblock/DefInputBuffer.h"

#include <cstring>

namespace DefinitionBlock
{
CDefInputBuffer::CDefInputBuffer(std::unique_ptr<uint8_t[]> data, uint32_t size, std::string_view name)
    : m_data(std::move(data)), m_size(m_data ? size : 0)
{
    size_t length = name.size() < kMaxNameLength ? name.size() : kMaxNameLength;
    std::memcpy(m_name, name.data(), length);
    m_name[length] = '\0';
}

CDefInputBuffer* CDefInputBuffer::CreateCopy(const void* text, uint32_t size, std::string_view name)
{
    // Rounds up to a multiple of 32: size 33 gives 64, size 64 stays 64, and size 0 gives 0, which
    // is why at least 32 bytes are allocated.
    size_t allocated = (static_cast<size_t>(size) + 31) & ~size_t{31};
    std::unique_ptr<uint8_t[]> data(new uint8_t[allocated > 0 ? allocated : 32]());
    if (size > 0) std::memcpy(data.get(), text, size);
    return new CDefInputBuffer(std::move(data), size, name);
}
} // namespace DefinitionBlock
