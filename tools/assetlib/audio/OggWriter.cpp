/*
 * Encodes interleaved float PCM to Ogg Vorbis in memory. The three Vorbis header packets go first
 * and are flushed to their own pages. Audio is then fed in chunks, and after each chunk Drain
 * pulls the finished blocks through analysis and bitrate management into packets and full pages.
 * Any refusal during setup returns an empty vector.
 */
#include "tools/assetlib/audio/OggWriter.h"

#include <vorbis/vorbisenc.h>

namespace
{
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Moves every finished packet of the encoder into the stream and every full
// page of the stream into out.
void Drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<uint8_t>& out)
{
    // The inner loops take as many packets and pages as are ready, which may be none.
    while (vorbis_analysis_blockout(&dsp, &block) == 1)
    {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet))
        {
            ogg_stream_packetin(&stream, &packet);
            ogg_page page;
            while (ogg_stream_pageout(&stream, &page))
                AppendPage(out, page);
        }
    }
}
} // namespace

std::vector<uint8_t> EncodeOggVorbis(const float* samples, size_t frames, const SOggEncodeOptions& options)
{
    std::vector<uint8_t> out;
    // Channel counts outside 1..8 and a zero rate are refused before the library is touched.
    if (options.channels < 1 || options.channels > 8 || options.sampleRate == 0) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    // If the encoder refuses the settings, only info has been set up, so only info is cleared.
    if (vorbis_encode_init_vbr(&info, options.channels, long(options.sampleRate), options.quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "halcyra-tool");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, options.serial);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // The audio starts on a fresh page, as decoders expect.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);

    const size_t chunk = 1024;
    for (size_t done = 0; done < frames;)
    {
        size_t n = frames - done < chunk ? frames - done : chunk;
        // The library's buffer holds one float array per channel, so the interleaved input is
        // split apart frame by frame.
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < options.channels; ++c)
                buffer[c][i] = samples[(done + i) * size_t(options.channels) + size_t(c)];
        vorbis_analysis_wrote(&dsp, int(n));
        Drain(dsp, block, stream, out);
        done += n;
    }
    // Writing zero frames marks the end of the stream, which lets the encoder finish its last
    // blocks.
    vorbis_analysis_wrote(&dsp, 0);
    Drain(dsp, block, stream, out);
    // Flushes the last partial page, which pageout alone holds back.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(out, page);

    // Teardown runs in the reverse order of setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
