#pragma once
// Ogg Vorbis decoding over compressed data held in memory, through
// vorbisfile with read, seek, close and tell callbacks on a CStreamInMem.
//
// Contract:
// - The data must outlive the decoder (it belongs to the music resource).
// - Fill decodes 16-bit signed little-endian samples. With loop set, the end
//   of the stream seeks back to sample 0 inside the same fill, so the
//   decoded data runs on across the loop point without a gap. Decoding
//   errors end the fill early; whatever was not decoded is silence.
// - A stream that yields nothing at all ends even when looping (it would
//   otherwise spin forever).

#include "core/filesystem/StreamIn.h"

#include <cstdint>

struct OggVorbis_File;

namespace Audio
{
struct SOggInfo
{
    int channels = 0;
    uint32_t rate = 0;
    uint32_t frames = 0; // length of the first logical bitstream
};

class COggDecoder
{
  public:
    COggDecoder() = default;
    ~COggDecoder();
    COggDecoder(const COggDecoder&) = delete;
    COggDecoder& operator=(const COggDecoder&) = delete;

    // Reads the stream's header: channels and rate of the stream, length of
    // logical bitstream 0. False when vorbisfile cannot open the data.
    static bool ReadInfo(const uint8_t* data, uint32_t size, SOggInfo* out);

    bool Open(const uint8_t* data, uint32_t size);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // Fills bytes with decoded frames (a whole number of frames of the
    // channel count given to Open's stream). False only when the stream
    // ended without looping.
    bool Fill(uint8_t* out, uint32_t bytes, bool loop);
    bool Seek(uint64_t frame);
    uint64_t Tell() const;
    int GetBitstream() const { return m_bitstream; }

  private:
    CStreamInMem m_stream;
    OggVorbis_File* m_file = nullptr;
    int m_bitstream = 0;
    int m_channels = 0;
};
} // namespace Audio
