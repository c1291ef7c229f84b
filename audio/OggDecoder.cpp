/*
 * Decodes Ogg Vorbis data held in memory through vorbisfile. Four callbacks route vorbisfile's
 * reads, seeks, closes and tells to a CStreamInMem. COggDecoder keeps one such stream plus a
 * heap-allocated OggVorbis_File: Open attaches the stream and opens vorbisfile on it, Fill, Seek
 * and Tell work on that state, and Close clears vorbisfile before detaching the stream. ReadInfo
 * opens its own stream and file on the stack just long enough to read the header.
 */
#include "audio/OggDecoder.h"

#include <cstdio>
#include <cstring>
#include <limits>
// We bring our own callbacks; the header's static ones would go unused.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace Audio
{
namespace
{
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source)
{
    CStreamInMem* stream = static_cast<CStreamInMem*>(source);
    if (size == 0 || count == 0) return 0;
    // The product is taken only when it cannot overflow; otherwise want saturates, and the
    // stream's remaining byte count caps it anyway.
    size_t want =
        count > std::numeric_limits<size_t>::max() / size ? std::numeric_limits<size_t>::max() : size * count;
    uint32_t remaining = stream->GetRemaining();
    uint32_t take = want < remaining ? static_cast<uint32_t>(want) : remaining;
    uint32_t got = 0;
    stream->Read(ptr, take, &got);
    // vorbisfile counts in items of size bytes, so a partial trailing item is not reported.
    return got / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    CStreamInMem* stream = static_cast<CStreamInMem*>(source);
    bool ok = false;
    switch (whence)
    {
    case SEEK_SET:
        ok = stream->Seek(IStreamIn::SEEK_FROM_START, offset);
        break;
    case SEEK_CUR:
        ok = stream->Seek(IStreamIn::SEEK_FROM_CURRENT, offset);
        break;
    case SEEK_END:
        // Our stream counts backwards from its end.
        ok = offset != std::numeric_limits<ogg_int64_t>::min() &&
             stream->Seek(IStreamIn::SEEK_FROM_END, -offset);
        break;
    default:
        break;
    }
    return ok ? 0 : -1;
}

int CloseCallback(void* source)
{
    // The data belongs to the resource: closing only rewinds.
    static_cast<CStreamInMem*>(source)->Seek(IStreamIn::SEEK_FROM_START, 0);
    return 0;
}

long TellCallback(void* source)
{
    return static_cast<long>(static_cast<CStreamInMem*>(source)->GetPosition());
}

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

bool OpenOn(CStreamInMem& stream, OggVorbis_File* file)
{
    // No initial bytes are passed in, so vorbisfile reads everything through the callbacks.
    return ov_open_callbacks(&stream, file, nullptr, 0, kCallbacks) == 0;
}
} // namespace

COggDecoder::~COggDecoder()
{
    Close();
}

bool COggDecoder::ReadInfo(const uint8_t* data, uint32_t size, SOggInfo* out)
{
    CStreamInMem stream;
    if (!data || !stream.Attach(data, size)) return false;
    OggVorbis_File file;
    if (!OpenOn(stream, &file)) return false;
    vorbis_info* info = ov_info(&file, -1);
    ogg_int64_t frames = ov_pcm_total(&file, 0);
    bool ok = info && info->channels > 0 && info->rate > 0 && frames >= 0;
    if (ok && out)
    {
        out->channels = info->channels;
        // Rate and frame count are clamped to 32 bits.
        out->rate = info->rate > 0xFFFFFFFFL ? 0xFFFFFFFFu : static_cast<uint32_t>(info->rate);
        out->frames = frames > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
    }
    ov_clear(&file);
    return ok;
}

bool COggDecoder::Open(const uint8_t* data, uint32_t size)
{
    Close();
    if (!data || !m_stream.Attach(data, size)) return false;
    m_file = new OggVorbis_File;
    // On failure every step is undone, so IsOpen stays false.
    if (!OpenOn(m_stream, m_file))
    {
        delete m_file;
        m_file = nullptr;
        m_stream.Detach();
        return false;
    }
    vorbis_info* info = ov_info(m_file, -1);
    // The channel count is kept so that Fill can stop when a chained part has a different count.
    m_channels = info ? info->channels : 0;
    m_bitstream = 0;
    return true;
}

void COggDecoder::Close()
{
    if (m_file)
    {
        // vorbisfile state is cleared before the stream it reads from is detached.
        ov_clear(m_file);
        delete m_file;
        m_file = nullptr;
    }
    m_stream.Detach();
    m_bitstream = 0;
    m_channels = 0;
}

bool COggDecoder::Fill(uint8_t* out, uint32_t bytes, bool loop)
{
    if (!m_file)
    {
        // With no open stream the buffer becomes silence and the fill reports an end.
        std::memset(out, 0, bytes);
        return false;
    }
    uint32_t filled = 0;
    bool ended = false;
    bool loopedEmpty = false; // looped back and nothing decoded since
    while (filled < bytes)
    {
        uint32_t want = bytes - filled;
        // ov_read takes an int length, so a single request is capped at the int maximum.
        if (want > 0x7FFFFFFFu) want = 0x7FFFFFFFu;
        // m_bitstream receives the index of the logical bitstream the data just came from.
        long got = ov_read(m_file, reinterpret_cast<char*>(out + filled), static_cast<int>(want), 0, 2, 1,
                           &m_bitstream);
        if (got > 0)
        {
            filled += static_cast<uint32_t>(got);
            loopedEmpty = false;
            // A chained stream whose next part has another channel count
            // would no longer match the buffer's layout.
            vorbis_info* info = ov_info(m_file, m_bitstream);
            if (!info || info->channels != m_channels) break;
            continue;
        }
        if (got < 0) break; // OV_HOLE, OV_EBADLINK, OV_EINVAL: the rest of this buffer is silence
        // A zero return means the end of the stream. The fill ends when not looping, when a loop
        // has yielded nothing, or when seeking back fails; otherwise decoding resumes at frame 0.
        // Example: a 1000-byte fill with 600 bytes left decodes those, seeks to 0 and fills the
        // last 400 from the start.
        if (!loop || loopedEmpty || ov_pcm_seek(m_file, 0) != 0)
        {
            ended = true;
            break;
        }
        loopedEmpty = true;
    }
    if (filled < bytes) std::memset(out + filled, 0, bytes - filled);
    return !ended;
}

bool COggDecoder::Seek(uint64_t frame)
{
    // Frames beyond ogg_int64_t's range are refused before the cast.
    return m_file && frame <= uint64_t(std::numeric_limits<ogg_int64_t>::max()) &&
           ov_pcm_seek(m_file, static_cast<ogg_int64_t>(frame)) == 0;
}

uint64_t COggDecoder::Tell() const
{
    if (!m_file) return 0;
    ogg_int64_t position = ov_pcm_tell(m_file);
    // A negative result, which is an error code, reads as 0.
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}
} // namespace Audio
