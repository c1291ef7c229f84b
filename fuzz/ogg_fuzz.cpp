// The music loader and stream decoder over arbitrary bytes: vorbisfile
// reading through our in-memory stream callbacks, the header read the
// resource does, then what a player does with a stream: buffers filled with
// and without looping, and seeks.

#include "audio/OggDecoder.h"

#include <cstdlib>
#include <vector>

// The Debian builds of the decoder libraries lose memory on some damaged
// streams: libvorbisfile its list of stream serial numbers when an open fails
// after the first page, and libvorbis the stream headers it was parsing when a
// seek into a damaged chained stream re-reads them and fails. The caller holds
// no handle to either (our decoder always ends with ov_clear). Only leaks
// allocated inside those two libraries are ignored.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\nleak:libvorbis.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu) return 0;
    uint32_t size32 = static_cast<uint32_t>(size);
    Audio::SOggInfo info;
    if (!Audio::COggDecoder::ReadInfo(data, size32, &info)) return 0;
    if (info.channels < 1 || info.rate == 0) std::abort();
    // The player only streams what it accepts.
    if (info.channels > 2 || info.rate < 10 || info.rate > 384000) return 0;
    Audio::COggDecoder decoder;
    if (!decoder.Open(data, size32)) return 0;
    // Small buffers keep each run short; the layout matches the player's.
    std::vector<uint8_t> buffer(size_t(info.channels) * 2 * 512);
    for (int fill = 0; fill < 6; ++fill)
        decoder.Fill(buffer.data(), uint32_t(buffer.size()), true);
    decoder.Seek(info.frames / 2);
    decoder.Tell();
    for (int fill = 0; fill < 3; ++fill)
        decoder.Fill(buffer.data(), uint32_t(buffer.size()), false);
    decoder.Seek(uint64_t(info.frames) + 1000);
    decoder.Fill(buffer.data(), uint32_t(buffer.size()), true);
    return 0;
}
