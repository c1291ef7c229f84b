// The resource-file header check and the in-memory stream over arbitrary
// bytes: header fields, reads, seeks and alignment driven by the input.

#include "core/filesystem/ResourceHeader.h"
#include "core/filesystem/StreamIn.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int type = -1; type <= kResourceTypeCount; ++type)
    {
        SResourceHeader header;
        if (CheckResourceHeader(data, static_cast<uint32_t>(size), type, &header) && header.bodySize % 32 != 0)
            std::abort();
    }
    if (size < 2)
        return 0;
    // The first bytes script the stream operations over the rest.
    uint8_t ops = data[0] % 16;
    const uint8_t* body = data + 1;
    uint32_t bodySize = static_cast<uint32_t>(size - 1);
    CStreamInMem stream;
    if (!stream.Attach(body, bodySize))
        return 0;
    uint8_t out[64];
    for (uint8_t i = 0; i < ops && i + 1u < bodySize; ++i)
    {
        uint8_t op = body[i];
        switch (op % 4)
        {
        case 0: stream.Read(out, op % 64); break;
        case 1: stream.Seek(op % 3, static_cast<int8_t>(body[i + 1]) * 3); break;
        case 2: stream.Align(); break;
        default: stream.Seek(IStreamIn::SEEK_FROM_END, op); break;
        }
        if (stream.GetPosition() > stream.GetSize() || stream.GetCurrent() < body ||
            stream.GetCurrent() > body + bodySize)
            std::abort();
    }
    return 0;
}
