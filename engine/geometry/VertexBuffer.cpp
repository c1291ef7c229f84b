/*
 * Builds and loads vertex data held as one stream per attribute. Create lays the streams out in
 * kAttributeFlags order and owns their table. ParseBody checks a loaded table and uses the table
 * and the data in place without owning them. m_ownsStreams records which of the two applies.
 * GetStream finds a stream by its flag, and GetStreamData and GetVertexArray add the stream's
 * offset to a buffer index's data.
 */
#include "engine/geometry/VertexBuffer.h"

namespace Engine
{
CVertexBuffer::~CVertexBuffer()
{
    CVertexBuffer::Unload();
}

void CVertexBuffer::Unload()
{
    m_format = 0;
    m_streamCount = 0;
    m_vertexCount = 0;
    m_streams = nullptr;
    m_ownsStreams = false;
    // Drops the owned table; a borrowed one is only forgotten.
    m_ownStreams.reset();
    IBuffer::Unload();
}

bool CVertexBuffer::Create(uint32_t format, uint32_t vertexCount, bool dynamic)
{
    Unload();
    m_dynamic = dynamic;
    uint32_t count = CountAttributes(format);
    // A format with no attributes still gets a one-element table, but m_streamCount stays 0 so it
    // is never read.
    std::unique_ptr<SVertexStream[]> streams(new (std::nothrow) SVertexStream[count ? count : 1]);
    if (!streams) return false;
    uint64_t offset = 0;
    uint32_t index = 0;
    for (uint32_t flag : kAttributeFlags)
    {
        if (!(format & flag)) continue;
        // Example: 100 vertices of a 12-byte attribute take 1200 bytes, rounded to 1216.
        uint64_t size = (uint64_t(vertexCount) * GetAttributeSize(flag) + 31u) & ~uint64_t(31);
        streams[index++] = SVertexStream{flag, vertexCount, uint32_t(offset), uint32_t(size)};
        offset += size;
        // Offsets and sizes are stored as u32, so a layout past 32 bits is refused.
        if (offset > UINT32_MAX) return false;
    }
    if (!Allocate(uint32_t(offset))) return false;
    m_format = format;
    m_streamCount = count;
    m_vertexCount = vertexCount;
    m_ownStreams = std::move(streams);
    m_streams = m_ownStreams.get();
    m_ownsStreams = true;
    return true;
}

bool CVertexBuffer::ParseBody()
{
    uint32_t format = 0, streamCount = 0, dataSize = 0;
    if (!m_stream.ReadValue(format) || !m_stream.ReadValue(streamCount)) return false;
    if (streamCount != CountAttributes(format)) return false;
    // The table is checked to fit before it is read in place.
    if (uint64_t(streamCount) * sizeof(SVertexStream) > m_stream.GetRemaining()) return false;
    const auto* streams = reinterpret_cast<const SVertexStream*>(m_stream.GetCurrent());
    if (!m_stream.Seek(IStreamIn::SEEK_FROM_CURRENT, int64_t(streamCount) * int64_t(sizeof(SVertexStream))))
        return false;
    if (!m_stream.ReadValue(dataSize) || dataSize > m_stream.GetRemaining()) return false;
    const uint8_t* data = m_stream.GetCurrent();

    uint32_t index = 0;
    // The first stream's vertex count is the one every other stream must match.
    uint32_t vertexCount = streamCount ? streams[0].vertexCount : 0;
    for (uint32_t flag : kAttributeFlags)
    {
        if (!(format & flag)) continue;
        const SVertexStream& stream = streams[index++];
        if (stream.flag != flag || stream.vertexCount != vertexCount) return false;
        // The end is computed in 64 bits so a large offset plus size cannot wrap past the check.
        if (stream.offset % 4 != 0 || uint64_t(stream.offset) + stream.size > dataSize) return false;
        if (uint64_t(vertexCount) * GetAttributeSize(flag) > stream.size) return false;
    }
    UseBodyData(data, dataSize);
    m_format = format;
    m_streamCount = streamCount;
    m_vertexCount = vertexCount;
    // Points into the body, so the table is valid only while the body data is.
    m_streams = streams;
    m_ownsStreams = false;
    return true;
}

const SVertexStream* CVertexBuffer::GetStream(uint32_t flag) const
{
    for (uint32_t i = 0; i < m_streamCount; ++i)
        if (m_streams[i].flag == flag) return &m_streams[i];
    return nullptr;
}

uint8_t* CVertexBuffer::GetStreamData(uint32_t flag, int32_t bufferIndex) const
{
    const SVertexStream* stream = GetStream(flag);
    uint8_t* data = GetData(bufferIndex);
    return stream && data ? data + stream->offset : nullptr;
}

bool CVertexBuffer::GetVertexArray(uint32_t flag, int32_t bufferIndex, SVertexArray& out) const
{
    const uint8_t* data = GetStreamData(flag, bufferIndex);
    if (!data) return false;
    // The stride is the attribute size, because each stream is tightly packed.
    out = SVertexArray{data, int32_t(GetAttributeSize(flag)), m_vertexCount};
    return true;
}
} // namespace Engine
