#pragma once
// The state of one zlib entry being read: a 100 KB input buffer and the zlib
// stream. The file system keeps two of them in a pool; zlib's own allocations
// go to the memory manager, tagged as file-system memory.

#include <cstdint>
#include <zlib.h>

constexpr uint32_t kInflateInputSize = 102400;

struct SInflateContext
{
    uint8_t input[kInflateInputSize];
    bool started;
    z_stream stream;
};

// Clears the stream and points its allocator at the memory manager.
void InitInflateStream(z_stream& stream);
