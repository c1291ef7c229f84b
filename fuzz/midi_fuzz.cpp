// The MIDI reader the score renderer plays from, over arbitrary bytes: a file
// it accepts must come out as channel messages in time order, none after the
// song's end.

#include "tools/assetlib/audio/MidiFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SMidiSong song;
    std::string error;
    if (!ReadMidiFile(data, size, &song, &error))
    {
        if (error.empty()) std::abort();
        return 0;
    }
    double last = 0.0;
    for (const SMidiEvent& e : song.events)
    {
        if (e.status < 0x80 || e.status > 0xEF || e.data1 > 0x7F || e.data2 > 0x7F) std::abort();
        if (!(e.seconds >= last)) std::abort();
        last = e.seconds;
    }
    if (!(song.lengthSeconds >= last)) std::abort();
    return 0;
}
