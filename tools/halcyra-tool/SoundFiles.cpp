/*
 * Turns any sound file libsndfile can open into the game's mono wave layout, streaming it in
 * blocks of 4096 frames. ConvertInto checks the source's channels and rate and mixes each block
 * down to one channel. When the target rate differs, it passes the block through a libsamplerate
 * converter. It then hands the floats to CWaveOut, which writes the 44-byte header first and
 * patches its two sizes in Finish. ConvertSoundFile wraps ConvertInto and deletes the output on
 * failure.
 */
#include "tools/halcyra-tool/SoundFiles.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr uint32_t kMinRate = 1000, kMaxRate = 192000;
// This is the number of frames read per pass. Every buffer is sized from it, so memory does not
// grow with the length of the file.
constexpr sf_count_t kBlockFrames = 4096;

struct SSoundIn
{
    SNDFILE* file = nullptr;
    SF_INFO info = {};
    ~SSoundIn()
    {
        if (file) sf_close(file);
    }
};

struct SResampler
{
    SRC_STATE* state = nullptr;
    ~SResampler()
    {
        if (state) src_delete(state);
    }
};

// The writer of the game's layout: the 44-byte header, sizes patched at the end.
class CWaveOut
{
  public:
    ~CWaveOut()
    {
        if (m_file) std::fclose(m_file);
    }
    bool Open(const std::string& path, uint32_t rate, uint16_t bits)
    {
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file) return false;
        m_bits = bits;
        // Offsets 24, 28, 32 and 34 get the rate, bytes per second, bytes per frame and bits. With
        // one channel, bytes per frame is bits / 8, so 44100 Hz at 16 bits gives 88200 bytes per
        // second and 2 per frame. Both size fields stay zero until Finish.
        uint8_t header[44] = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   1,   0};
        Put32(header + 24, rate);
        Put32(header + 28, rate * (bits / 8u));
        header[32] = uint8_t(bits / 8);
        header[34] = uint8_t(bits);
        header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
        return std::fwrite(header, 1, sizeof header, m_file) == sizeof header;
    }
    // Samples in -1 .. 1, rounded and clipped.
    bool Write(const float* samples, size_t count)
    {
        m_buffer.clear();
        for (size_t i = 0; i < count; ++i)
        {
            // Out-of-range samples are clipped first. 8-bit output is unsigned with 128 as
            // silence: -1 gives 0, 0 gives 128, and 1 gives 127 + 128 = 255.
            float v = std::clamp(samples[i], -1.0f, 1.0f);
            if (m_bits == 8)
                m_buffer.push_back(uint8_t(std::lround(std::min(v * 128.0f, 127.0f)) + 128));
            else
            {
                // 16-bit output is signed and written low byte first: -1 gives -32768 and 1 is
                // held to 32767.
                const long s = std::lround(std::min(v * 32768.0f, 32767.0f));
                m_buffer.push_back(uint8_t(s & 0xFF));
                m_buffer.push_back(uint8_t((s >> 8) & 0xFF));
            }
        }
        // The RIFF size written later is the data size + 36, so the data may not pass 0xFFFFFFFF -
        // 36 bytes. A block that would pass it is not written, and TooLarge lets the caller name
        // the reason.
        if (m_dataSize + m_buffer.size() > 0xFFFFFFFFull - 36) return m_tooLarge = true, false;
        m_dataSize += m_buffer.size();
        return std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size();
    }
    bool Finish()
    {
        uint8_t size[4];
        // Seeks to offset 40 for the data size and to offset 4 for the RIFF size. The RIFF size is
        // the data plus the 36 header bytes after that field, so 1000 data bytes give 1036.
        bool ok = std::fseek(m_file, 40, SEEK_SET) == 0;
        Put32(size, uint32_t(m_dataSize));
        ok = ok && std::fwrite(size, 1, 4, m_file) == 4 && std::fseek(m_file, 4, SEEK_SET) == 0;
        Put32(size, uint32_t(m_dataSize + 36));
        ok = ok && std::fwrite(size, 1, 4, m_file) == 4;
        // The file is closed even after a failed patch, and m_file is cleared so the destructor
        // does not close it again.
        ok = std::fclose(m_file) == 0 && ok;
        m_file = nullptr;
        return ok;
    }
    bool TooLarge() const { return m_tooLarge; }

  private:
    static void Put32(uint8_t* p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(v >> (8 * i));
    }
    std::FILE* m_file = nullptr;
    uint16_t m_bits = 16;
    uint64_t m_dataSize = 0;
    bool m_tooLarge = false;
    std::vector<uint8_t> m_buffer;
};

bool IsEightBit(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
}

std::string FormatName(int format, int mask)
{
    SF_FORMAT_INFO info = {};
    info.format = format & mask;
    // Asks libsndfile for the name of the masked part of the format, returning 'unknown' when it
    // gives none.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "unknown";
    return info.name;
}
} // namespace

std::string DescribeSoundFile(const std::string& path)
{
    SSoundIn in;
    in.file = sf_open(path.c_str(), SFM_READ, &in.info);
    if (!in.file) return std::string("not a sound file libsndfile reads: ") + sf_strerror(nullptr);
    return FormatName(in.info.format, SF_FORMAT_TYPEMASK) + ", " +
           FormatName(in.info.format, SF_FORMAT_SUBMASK) + ", " + std::to_string(in.info.channels) +
           (in.info.channels == 1 ? " channel, " : " channels, ") + std::to_string(in.info.samplerate) +
           " Hz";
}

namespace
{
bool ConvertInto(const std::string& inPath, const std::string& outPath, const SSoundConvertOptions& options,
                 std::string& error, bool& created)
{
    SSoundIn in;
    in.file = sf_open(inPath.c_str(), SFM_READ, &in.info);
    if (!in.file)
    {
        error = "'" + inPath + "' is not a sound file libsndfile reads: " + sf_strerror(nullptr);
        return false;
    }
    const int channels = in.info.channels;
    // A negative rate from the header becomes 0, so it fails the check below as damaged.
    const uint32_t sourceRate = uint32_t(std::max(in.info.samplerate, 0));
    if (channels < 1 || channels > 64 || sourceRate == 0)
    {
        error = "'" + inPath + "' is damaged: " + std::to_string(channels) + " channels at " +
                std::to_string(sourceRate) + " Hz";
        return false;
    }
    if (channels > 1 && !options.mono)
    {
        error = "'" + inPath + "' has " + std::to_string(channels) +
                " channels and sound effects have one: add --mono to mix them down";
        return false;
    }
    const uint32_t rate = options.rate ? options.rate : sourceRate;
    if (rate < kMinRate || rate > kMaxRate)
    {
        error = "the rate " + std::to_string(rate) + " Hz is outside " + std::to_string(kMinRate) + " .. " +
                std::to_string(kMaxRate) + " Hz";
        return false;
    }
    SResampler resampler;
    const double ratio = double(rate) / double(sourceRate);
    // The resampler is created only when the rates differ, and always for one channel because
    // mixing happens before resampling. For example, going from 44100 to 22050 gives a ratio of
    // 0.5.
    if (rate != sourceRate)
    {
        int srcError = 0;
        resampler.state = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &srcError);
        if (!resampler.state)
        {
            error = std::string("cannot start the resampler: ") + src_strerror(srcError);
            return false;
        }
    }
    CWaveOut out;
    // This is set before Open, so any failure from here on, including a failed open, makes
    // ConvertSoundFile remove OUT.
    created = true;
    if (!out.Open(outPath, rate, IsEightBit(in.info.format) ? 8 : 16))
    {
        error = "cannot write '" + outPath + "'";
        return false;
    }
    // resampled holds a block's output at the ratio plus 64 frames of slack, so 4096 frames from
    // 22050 to 44100 Hz get room for 8256. Input that does not fit is taken by further calls in
    // the loop below.
    std::vector<float> frames(size_t(kBlockFrames) * size_t(channels)), mono(kBlockFrames),
        resampled(size_t(double(kBlockFrames) * ratio) + 64);
    bool ended = false;
    while (!ended)
    {
        const sf_count_t got = sf_readf_float(in.file, frames.data(), kBlockFrames);
        if (got < 0 || (got == 0 && sf_error(in.file) != SF_ERR_NO_ERROR))
        {
            error = "'" + inPath + "' is damaged: " + sf_strerror(in.file);
            return false;
        }
        // A short read marks the last block. A file whose length is an exact multiple of 4096
        // frames ends with a read of 0 frames, which still flushes the resampler through
        // end_of_input.
        ended = got < kBlockFrames;
        for (sf_count_t f = 0; f < got; ++f)
        {
            // Each frame's channels are averaged, so a stereo frame of 0.5 and -0.1 becomes 0.2; a
            // mono frame passes through divided by 1.
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += frames[size_t(f) * size_t(channels) + size_t(c)];
            mono[size_t(f)] = sum / float(channels);
        }
        bool written = true;
        if (!resampler.state)
            written = out.Write(mono.data(), size_t(got));
        else
        {
            SRC_DATA data = {};
            data.data_in = mono.data();
            data.input_frames = long(got);
            data.src_ratio = ratio;
            data.end_of_input = ended ? 1 : 0;
            // The resampler keeps what it cannot use yet; at the end it is
            // called until it has nothing more to give.
            do
            {
                data.data_out = resampled.data();
                data.output_frames = long(resampled.size());
                const int result = src_process(resampler.state, &data);
                if (result != 0)
                {
                    error = std::string("resampling failed: ") + src_strerror(result);
                    return false;
                }
                written = written && out.Write(resampled.data(), size_t(data.output_frames_gen));
                // A call that neither consumed input nor produced output would repeat forever, so
                // the loop stops there.
                const bool stuck = data.input_frames_used == 0 && data.output_frames_gen == 0;
                data.data_in += data.input_frames_used;
                data.input_frames -= data.input_frames_used;
                if (stuck) break;
            } while (written && (data.input_frames > 0 || (ended && data.output_frames_gen > 0)));
        }
        if (!written)
        {
            error = out.TooLarge() ? "the converted sound is larger than a wave file holds (4 GiB)"
                                   : "cannot write '" + outPath + "'";
            return false;
        }
    }
    if (!out.Finish())
    {
        error = "cannot write '" + outPath + "'";
        return false;
    }
    return true;
}
} // namespace

bool ConvertSoundFile(const std::string& in, const std::string& out, const SSoundConvertOptions& options,
                      std::string& error)
{
    bool created = false;
    if (ConvertInto(in, out, options, error, created)) return true;
    // ConvertInto's locals, the output file among them, are destroyed before this line, so the
    // half-written file is already closed when it is removed.
    if (created) std::remove(out.c_str()); // no half-written sound left behind
    return false;
}
