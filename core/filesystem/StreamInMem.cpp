/*
 * Implements the memory stream as three pointers over a borrowed block: start, end and a read
 * cursor, with m_valid set only by a successful Attach. Reads clamp to what remains, and Seek and
 * Align refuse a target past the end, leaving the cursor where it was.
 */
#include "core/filesystem/StreamIn.h"

#include <cstring>

bool CStreamInMem::Attach(const void* start, uint32_t size)
{
    Detach();
    if (!start || size == 0)
        return false;
    m_start = static_cast<const uint8_t*>(start);
    m_end = m_start + size;
    m_current = m_start;
    m_valid = true;
    return true;
}

void CStreamInMem::Detach()
{
    m_valid = false;
    m_start = m_end = m_current = nullptr;
}

bool CStreamInMem::Read(void* buffer, uint32_t count, uint32_t* readOut)
{
    // With 10 bytes left, a Read of 16 copies 10, advances 10 and returns false.
    uint32_t n = count < GetRemaining() ? count : GetRemaining();
    if (n > 0)
        std::memcpy(buffer, m_current, n);
    m_current += n;
    if (readOut)
        *readOut = n;
    return n == count;
}

bool CStreamInMem::Seek(int origin, int64_t offset)
{
    if (!m_valid)
        return false;
    int64_t base;
    switch (origin)
    {
    case SEEK_FROM_START: base = 0; break;
    case SEEK_FROM_CURRENT: base = GetPosition(); break;
    case SEEK_FROM_END:
        base = GetSize();
        // Seek(SEEK_FROM_END, 4) on a 100-byte block lands at 96.
        offset = -offset;
        break;
    default: return false;
    }
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(GetSize()))
        return false;
    m_current = m_start + target;
    return true;
}

bool CStreamInMem::Align()
{
    if (!m_valid)
        return false;
    // Rounds up in 64 bits: position 33 gives 64, and 32 stays 32.
    uint64_t aligned = (static_cast<uint64_t>(GetPosition()) + 31u) & ~uint64_t{31};
    if (aligned > GetSize())
        return false;
    m_current = m_start + aligned;
    return true;
}
