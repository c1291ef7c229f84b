/*
 * Manages the command buffer's memory, writes commands into it, and reads back the length of a
 * text command's characters; it also packs and unpacks colours. Record writes the header, the
 * payload and the padded text contiguously at m_used, and ForEach later walks them using
 * TextBytes. The count field inside a text payload must therefore match the textBytes passed to
 * Record, or the walk goes out of step.
 */
#include "engine/draw2d/CommandBuffer2D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Engine
{
bool CCommandBuffer2D::Allocate()
{
    // Freeing first lets Allocate be called again without leaking the old block.
    Free();
    m_data = new (std::nothrow) uint8_t[kSize];
    return m_data != nullptr;
}

void CCommandBuffer2D::Free()
{
    delete[] m_data;
    m_data = nullptr;
    m_used = m_count = 0;
}

bool CCommandBuffer2D::Record(uint32_t type, int16_t flag, const void* payload, uint32_t payloadSize,
                              const void* text, uint32_t textBytes)
{
    if (!m_data) return false;
    uint64_t needed = uint64_t(sizeof(S2DCommandHeader)) + payloadSize + Padded(textBytes);
    // The test is >=, so an exact fit is rejected: with 100 bytes left, a 100-byte command is
    // dropped.
    if (needed >= uint64_t(kSize - m_used)) return false;
    S2DCommandHeader header{type, uint16_t(payloadSize), flag};
    uint8_t* at = m_data + m_used;
    std::memcpy(at, &header, sizeof header);
    if (payloadSize) std::memcpy(at + sizeof header, payload, payloadSize);
    uint8_t* tail = at + sizeof header + payloadSize;
    if (textBytes) std::memcpy(tail, text, textBytes);
    // Padding bytes are zeroed, so the buffer never carries leftovers from earlier commands.
    std::memset(tail + textBytes, 0, Padded(textBytes) - textBytes);
    m_used += uint32_t(needed);
    ++m_count;
    return true;
}

uint32_t CCommandBuffer2D::TextBytes(const S2DCommandHeader& header, const uint8_t* payload)
{
    if (header.type != CMD2D_TEXT && header.type != CMD2D_WIDE_TEXT) return 0;
    S2DText text;
    std::memcpy(&text, payload, sizeof text);
    return header.type == CMD2D_WIDE_TEXT ? text.count * 2 : text.count;
}

uint32_t PackColor(float r, float g, float b, float a)
{
    // Values at or below 0 (including NaN) give 0, and values above 1 clamp to 255. For example,
    // 0.5 rounds to 128.
    auto byte = [](float v) { return v > 0 ? uint32_t(std::lround(std::min(v, 1.0f) * 255.0f)) : 0u; };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

void UnpackColor(uint32_t packed, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = float((packed >> (8 * i)) & 0xff) / 255.0f;
}
} // namespace Engine
