// Standard MIDI File reader: chunks, variable-length quantities, running
// status, tempo map. Only channel messages are kept; meta events other than
// tempo and end of track, and system-exclusive messages, are skipped.

#include "tools/assetlib/audio/MidiFile.h"

#include <algorithm>

namespace
{
// Bounds-checked cursor over a byte range. Each read asks Left first and fails without moving on
// short input; multi-byte numbers are read high byte first.
struct SReader
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    // Written as n <= size - pos so that a huge n cannot overflow; pos never passes size, because
    // every advance is checked first.
    bool Left(size_t n) const { return n <= size - pos; }
    bool U8(uint8_t* v)
    {
        if (!Left(1)) return false;
        *v = data[pos++];
        return true;
    }
    bool U16(uint32_t* v)
    {
        if (!Left(2)) return false;
        *v = uint32_t(data[pos]) << 8 | data[pos + 1];
        pos += 2;
        return true;
    }
    bool U32(uint32_t* v)
    {
        if (!Left(4)) return false;
        *v = uint32_t(data[pos]) << 24 | uint32_t(data[pos + 1]) << 16 | uint32_t(data[pos + 2]) << 8 |
             data[pos + 3];
        pos += 4;
        return true;
    }
    // At most four bytes of seven bits each.
    bool VarLen(uint32_t* v)
    {
        *v = 0;
        // Seven bits per byte, high groups first, while the top bit says more bytes follow: 0x81
        // 0x00 gives 128. A fourth byte that still has its top bit set is refused.
        for (int i = 0; i < 4; ++i)
        {
            uint8_t b;
            if (!U8(&b)) return false;
            *v = *v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Skip(size_t n)
    {
        if (!Left(n)) return false;
        pos += n;
        return true;
    }
};

// One channel message at an absolute tick. track and index keep its place in the file, so the sort
// breaks ties the same way every time.
struct STickEvent
{
    uint64_t tick;
    int order; // 0 releases, 1 controllers and programs, 2 new notes
    uint32_t track;
    uint32_t index;
    uint8_t status, data1, data2;
};

// The time signature kept for bar rounding: the one at the latest tick seen, with a later track
// winning a tie.
struct SMeter
{
    uint64_t tick = 0;
    uint64_t barTicks = 0; // 0: no time signature seen
};

struct STempo
{
    uint64_t tick;
    uint32_t track, index;
    uint32_t microsPerQuarter;
};

bool Fail(std::string* error, const std::string& why)
{
    if (error) *error = why;
    return false;
}

// Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other channel
// message carries two.
int DataBytes(uint8_t status)
{
    uint8_t type = status & 0xF0;
    return (type == 0xC0 || type == 0xD0) ? 1 : 2;
}

// A note-on with velocity 0 counts as a release. One-byte messages arrive with a zero second byte,
// but their type already places them in group 1.
int Order(uint8_t status, uint8_t velocity)
{
    uint8_t type = status & 0xF0;
    if (type == 0x80 || (type == 0x90 && velocity == 0)) return 0;
    return type == 0x90 ? 2 : 1;
}

bool ReadTrack(SReader& r, uint32_t track, uint32_t division, std::vector<STickEvent>& events,
               std::vector<STempo>& tempos, SMeter* meter, uint64_t* endTick, uint64_t* markTick,
               std::string* error)
{
    const std::string where = "track " + std::to_string(track + 1) + ": ";
    uint64_t tick = 0;
    // Running status: the last channel status, reused when an event starts with a data byte. 0
    // means there is none yet.
    uint8_t running = 0;
    // One counter shared by tempos and channel events, so both keep their order of appearance
    // within the track.
    uint32_t index = 0;
    while (r.pos < r.size)
    {
        uint32_t delta;
        if (!r.VarLen(&delta)) return Fail(error, where + "a delta time runs past the track or is too long");
        tick += delta;
        uint8_t status;
        if (!r.U8(&status)) return Fail(error, where + "an event is cut short");
        if (status == 0xFF)
        {
            uint8_t type;
            uint32_t length;
            // The payload length is checked against the track's remaining bytes before anything is
            // read, so the reads and the Skip below stay in range.
            if (!r.U8(&type) || !r.VarLen(&length) || !r.Left(length))
                return Fail(error, where + "a meta event runs past the track");
            if (type == 0x51 && length == 3)
            {
                const uint8_t* p = r.data + r.pos;
                uint32_t micros = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                // A zero tempo would give zero seconds per tick, and time would stop advancing.
                if (micros == 0) return Fail(error, where + "a tempo of zero microseconds per quarter note");
                tempos.push_back({tick, track, index++, micros});
            }
            // Time signature: a numerator and a power-of-two denominator exponent. 4/4 at 480
            // ticks per quarter gives 480*4*4 >> 2 = 1920 ticks per bar.
            if (type == 0x58 && length == 4 && r.data[r.pos + 1] <= 6 && tick >= meter->tick)
            {
                const uint8_t* p = r.data + r.pos;
                meter->tick = tick;
                meter->barTicks = uint64_t(division) * 4 * p[0] >> p[1];
            }
            r.Skip(length);
            // End of track stops the reading here, even if the chunk holds more bytes.
            if (type == 0x2F)
            {
                *markTick = tick;
                return true;
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7)
        {
            uint32_t length;
            if (!r.VarLen(&length) || !r.Skip(length))
                return Fail(error, where + "a system-exclusive message runs past the track");
            // System-exclusive cancels running status, so a data byte right after it is refused.
            running = 0;
            continue;
        }
        if (status > 0xF0) return Fail(error, where + "a system message that has no place in a file");
        uint8_t data[2] = {0, 0};
        int first = 0;
        if (status < 0x80)
        {
            if (!running) return Fail(error, where + "a data byte without a status");
            data[0] = status;
            status = running;
            first = 1;
        }
        running = status;
        for (int i = first; i < DataBytes(status); ++i)
        {
            if (!r.U8(&data[i])) return Fail(error, where + "a channel message is cut short");
            if (data[i] > 0x7F) return Fail(error, where + "a channel message has a data byte above 127");
        }
        if (events.size() >= kMaxMidiEvents) return Fail(error, "more than " + std::to_string(kMaxMidiEvents) + " events");
        events.push_back({tick, Order(status, data[1]), track, index++, status, data[0], data[1]});
        *endTick = tick;
    }
    return true; // no end-of-track mark: the last event ends the track
}
} // namespace

bool ReadMidiFile(const uint8_t* data, size_t size, SMidiSong* song, std::string* error)
{
    *song = SMidiSong();
    SReader r{data, size};
    uint32_t magic, headerLength, format, tracks, division;
    if (!r.U32(&magic) || magic != 0x4D546864) return Fail(error, "not a MIDI file (no MThd header)");
    // Header lengths above 6 are accepted, and the extra bytes are skipped.
    if (!r.U32(&headerLength) || headerLength < 6 || !r.U16(&format) || !r.U16(&tracks) || !r.U16(&division) ||
        !r.Skip(headerLength - 6))
        return Fail(error, "the MIDI header is cut short");
    if (format > 1) return Fail(error, "MIDI format " + std::to_string(format) + " (only 0 and 1 are played)");
    if (division & 0x8000) return Fail(error, "time in SMPTE frames (only ticks per quarter note are played)");
    if (division == 0) return Fail(error, "zero ticks per quarter note");

    std::vector<STickEvent> events;
    std::vector<STempo> tempos;
    uint64_t endTick = 0, markTick = 0;
    SMeter meter;
    uint32_t found = 0;
    // Chunks are read only until the header's track count is met; anything after that is never
    // looked at.
    while (found < tracks && r.pos < r.size)
    {
        uint32_t id, length;
        if (!r.U32(&id) || !r.U32(&length) || !r.Left(length)) return Fail(error, "a chunk runs past the file");
        // Each track gets a reader limited to its own chunk, so it cannot read into the next one.
        SReader chunk{r.data + r.pos, length};
        r.pos += length;
        if (id != 0x4D54726B) continue; // not MTrk: unknown chunks are skipped
        uint64_t trackEnd = 0, trackMark = 0;
        if (!ReadTrack(chunk, found, division, events, tempos, &meter, &trackEnd, &trackMark, error)) return false;
        endTick = std::max(endTick, trackEnd);
        markTick = std::max(markTick, trackMark);
        ++found;
    }
    if (found < tracks)
        return Fail(error, "the header names " + std::to_string(tracks) + " tracks, the file holds " +
                               std::to_string(found));

    // Tempo changes at the same tick keep file order (track, then index), so the last one in that
    // order is the one in effect.
    std::sort(tempos.begin(), tempos.end(), [](const STempo& a, const STempo& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track != b.track ? a.track < b.track : a.index < b.index;
    });
    // With the full key, the unstable sort gives the same order for the same file every time.
    std::sort(events.begin(), events.end(), [](const STickEvent& a, const STickEvent& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.order != b.order) return a.order < b.order;
        return a.track != b.track ? a.track < b.track : a.index < b.index;
    });

    // Walks the tempo map once alongside the sorted events.
    size_t next = 0;
    uint64_t segmentTick = 0;
    double segmentSeconds = 0.0;
    // Until the first tempo event, 500000 microseconds per quarter applies: at 480 ticks per
    // quarter that is about 0.00104 s per tick.
    double secondsPerTick = 500000.0 / 1e6 / division;
    // next only moves forward, so the ticks passed in must never decrease. The sorted events keep
    // this, and the final length call passes a tick no smaller than any event's.
    auto toSeconds = [&](uint64_t tick) {
        while (next < tempos.size() && tempos[next].tick <= tick)
        {
            segmentSeconds += double(tempos[next].tick - segmentTick) * secondsPerTick;
            segmentTick = tempos[next].tick;
            secondsPerTick = tempos[next].microsPerQuarter / 1e6 / division;
            ++next;
        }
        return segmentSeconds + double(tick - segmentTick) * secondsPerTick;
    };
    song->events.reserve(events.size());
    for (const STickEvent& e : events) song->events.push_back({toSeconds(e.tick), e.status, e.data1, e.data2});
    // Rounds the end mark back to a bar line counted from the kept signature: a mark at 1930 with
    // 1920-tick bars starting at tick 0 becomes 1920.
    if (meter.barTicks > 0 && markTick > meter.tick)
        markTick = meter.tick + (markTick - meter.tick) / meter.barTicks * meter.barTicks;
    // Without a time signature the mark is ignored. Otherwise the end is whichever comes later:
    // the rounded mark or the last event.
    song->lengthSeconds = toSeconds(std::max(endTick, meter.barTicks > 0 ? markTick : 0));
    return true;
}
