#pragma once
// One saved game: the whole content of a slot file, 32 bytes, little-endian.
//
//   offset size field
//    0      4   empty            1 until a game is started in the slot
//    4      4   level            level id to continue at
//    8      4   treasureMask     bit n-1 = treasure n (1..20) found
//   12      8   reserved         written 0, never read
//   20      4   playTime         whole seconds
//   24      1   gameCompleted
//   25      1   secretLevelDone
//   26      2   padding          written 0, ignored
//   28      4   achievements     bit n = achievement n
//
// The file form is produced and read by Encode/Decode byte by byte, never by
// copying the struct, so the host's layout and byte order do not matter.

#include <cstdint>

struct SSaveSlot
{
    static constexpr uint32_t kFileSize = 32;
    static constexpr uint32_t kTreasureCount = 20;

    uint32_t empty;
    uint32_t level;
    uint32_t treasureMask;
    uint32_t reserved[2];
    uint32_t playTime;
    uint8_t gameCompleted;
    uint8_t secretLevelDone;
    uint8_t padding[2];
    uint32_t achievements;

    // Every field to its default: empty = 1, everything else 0.
    void Reset();
    // Sets achievement bit n % 32; true when the bit was not set before.
    bool GrantAchievement(uint32_t n);
    // Levels the game cannot continue at (13 and above except 98, 99, 999 and
    // 1000) become 0, which starts the slot at the first level.
    void ApplyLevelCheck();

    void Encode(uint8_t out[kFileSize]) const;
    static SSaveSlot Decode(const uint8_t in[kFileSize]);
};

static_assert(sizeof(SSaveSlot) == SSaveSlot::kFileSize, "a slot record is exactly one slot file");
