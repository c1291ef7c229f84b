/*
 * Converts a save record to and from its 32-byte file form field by field through the
 * little-endian helpers, and holds the record's small rules.
 */
#include "core/save/SaveSlot.h"

namespace
{
void PutLE32(uint8_t* p, uint32_t v)
{
    // 0x12345678 is stored as the bytes 78 56 34 12.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

void SSaveSlot::Reset()
{
    *this = SSaveSlot{};
    empty = 1;
}

bool SSaveSlot::GrantAchievement(uint32_t n)
{
    // n = 33 sets bit 1, the same bit as n = 1.
    uint32_t bit = 1u << (n % 32);
    bool isNew = (achievements & bit) == 0;
    achievements |= bit;
    return isNew;
}

void SSaveSlot::ApplyLevelCheck()
{
    if (level >= 13 && level != 98 && level != 99 && level != 999 && level != 1000) level = 0;
}

void SSaveSlot::Encode(uint8_t out[kFileSize]) const
{
    PutLE32(out + 0, empty);
    PutLE32(out + 4, level);
    PutLE32(out + 8, treasureMask);
    // Reserved and padding bytes are written as zeros whatever the struct holds.
    PutLE32(out + 12, 0);
    PutLE32(out + 16, 0);
    PutLE32(out + 20, playTime);
    out[24] = gameCompleted;
    out[25] = secretLevelDone;
    out[26] = 0;
    out[27] = 0;
    PutLE32(out + 28, achievements);
}

SSaveSlot SSaveSlot::Decode(const uint8_t in[kFileSize])
{
    // Bytes 12 to 19, 26 and 27 are never read; the zero-initialised record keeps those fields 0.
    SSaveSlot slot{};
    slot.empty = GetLE32(in + 0);
    slot.level = GetLE32(in + 4);
    slot.treasureMask = GetLE32(in + 8);
    slot.playTime = GetLE32(in + 20);
    slot.gameCompleted = in[24];
    slot.secretLevelDone = in[25];
    slot.achievements = GetLE32(in + 28);
    return slot;
}
