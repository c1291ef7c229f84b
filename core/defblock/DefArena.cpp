/*
 * Hands out memory by bumping a cursor through the current chunk, which lies between m_cursor and
 * m_limit. Chunks are linked newest first and freed all at once in the destructor. Chunk sizes
 * start at expectedBytes clamped to 512 bytes through 4 MiB, then double up to that maximum.
 */
#include "core/defblock/DefArena.h"

#include <new>

namespace DefinitionBlock
{
namespace
{
constexpr size_t kMinChunk = 512;
constexpr size_t kMaxChunk = size_t{4} << 20;
} // namespace

// For example, expectedBytes 100 gives a first chunk of 512, and 10 MiB gives 4 MiB.
CDefArena::CDefArena(size_t expectedBytes)
    : m_nextChunkSize(expectedBytes < kMinChunk   ? kMinChunk
                      : expectedBytes > kMaxChunk ? kMaxChunk
                                                  : expectedBytes)
{
}

CDefArena::~CDefArena()
{
    // This only returns raw storage; no destructor of anything placed in the chunks is run.
    while (m_chunks)
    {
        SChunk* next = m_chunks->next;
        ::operator delete(m_chunks);
        m_chunks = next;
    }
}

uint8_t* CDefArena::NewChunk(size_t size)
{
    auto* chunk = static_cast<SChunk*>(::operator new(sizeof(SChunk) + size));
    chunk->next = m_chunks;
    chunk->size = size;
    m_chunks = chunk;
    // The payload starts right after the header, whose size the static_assert keeps a multiple of
    // 8.
    return reinterpret_cast<uint8_t*>(chunk + 1);
}

void* CDefArena::Allocate(size_t size)
{
    // Rounds up to a multiple of 8, so a request for 13 bytes takes 16.
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    if (size <= static_cast<size_t>(m_limit - m_cursor))
    {
        void* block = m_cursor;
        m_cursor += size;
        return block;
    }
    // Big blocks get a chunk of their own so the current chunk's rest is kept.
    if (size > m_nextChunkSize / 4) return NewChunk(size);
    m_cursor = NewChunk(m_nextChunkSize);
    m_limit = m_cursor + m_nextChunkSize;
    if (m_nextChunkSize < kMaxChunk) m_nextChunkSize *= 2;
    void* block = m_cursor;
    m_cursor += size;
    return block;
}
} // namespace DefinitionBlock
