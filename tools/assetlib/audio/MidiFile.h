#pragma once
// Reads a Standard MIDI File (format 0 or 1, ticks per quarter note) into one
// time-ordered list of channel messages in seconds, the form a synthesizer is
// driven with. The file is untrusted: every length is checked against the
// bytes that are there, and a file that does not parse is refused with the
// reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SMidiEvent
{
    double seconds = 0.0; // from the start of the song
    uint8_t status = 0;   // channel message: 0x80..0xEF (type in the high nibble, channel in the low)
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

struct SMidiSong
{
    // Sorted by time; at one instant note releases come first, then controllers,
    // programs and bends, then new notes, so a repeated note is not cut short
    // and a note starts with its channel's new program.
    std::vector<SMidiEvent> events;
    // The musical end of the song: the latest end-of-track mark of any track
    // taken back to the bar line before it (converters mark the end a few
    // ticks late; a last bar ending in rests keeps its length), but never
    // before the last event. Without a time signature, the last event.
    double lengthSeconds = 0.0;
};

// Largest song the reader accepts, so a hostile file cannot make it allocate
// without bound.
constexpr size_t kMaxMidiEvents = 2000000;

bool ReadMidiFile(const uint8_t* data, size_t size, SMidiSong* song, std::string* error);
