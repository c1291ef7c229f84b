/*
 * Encodes an SImage as PNG, TGA, BMP or JPEG bytes, and builds test images to feed these encoders.
 * PNG rows are filtered by AppendFiltered (once per Adam7 pass when interlaced), deflated with
 * zlib and wrapped in CRC-checked chunks. TGA and BMP widen each pixel to RGBA through GetRGBA and
 * reorder it to B G R (A). JPEG goes through libjpeg's memory destination, and its error handler
 * jumps back out of CompressJpeg.
 */
#include "tools/assetlib/ImageFiles.h"

#include "tools/assetlib/ByteWriter.h"

#include <zlib.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>

#include <cstdlib>
#include <cstring>

namespace
{
// PNG stores its integers big-endian, unlike the little-endian Put32.
void Put32BE(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The length field counts only the data, while the CRC covers the type and the data, so the CRC is
// taken over the bytes appended since start.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    Put32BE(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    Put32BE(out, uint32_t(crc));
}

// Picks whichever of left (a), up (b) or up-left (c) is closest to a + b - c, with ties going to
// a, then b. For example, a = 10, b = 20, c = 15 gives p = 15, pa = pb = 5, pc = 0, so c is
// chosen.
uint8_t Paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// One pixel of any channel layout widened to R G B A.
void GetRGBA(const SImage& image, size_t index, uint8_t rgba[4])
{
    const uint8_t* p = image.pixels.data() + index * image.channels;
    switch (image.channels)
    {
    case 1:
        rgba[0] = rgba[1] = rgba[2] = p[0];
        rgba[3] = 255;
        break;
    case 2:
        rgba[0] = rgba[1] = rgba[2] = p[0];
        rgba[3] = p[1];
        break;
    case 3:
        rgba[0] = p[0];
        rgba[1] = p[1];
        rgba[2] = p[2];
        rgba[3] = 255;
        break;
    default:
        std::memcpy(rgba, p, 4);
        break;
    }
}
} // namespace

namespace
{
// Appends the filtered rows of a width x height sub-image whose pixel (x, y)
// is at(x, y).
template <class F>
void AppendFiltered(std::vector<uint8_t>& raw, uint32_t width, uint32_t height, size_t bpp, int filter, F at)
{
    const size_t row = size_t(width) * bpp;
    std::vector<uint8_t> previous(row, 0), current(row);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(&current[x * bpp], at(x, y), bpp);
        // Every row starts with its filter type byte.
        raw.push_back(uint8_t(filter));
        for (size_t i = 0; i < row; ++i)
        {
            // a is the byte one pixel to the left, b the byte above and c the byte above-left,
            // each taken as 0 outside the image.
            int a = i >= bpp ? current[i - bpp] : 0, b = y > 0 ? previous[i] : 0,
                c = (y > 0 && i >= bpp) ? previous[i - bpp] : 0;
            int pred = 0;
            switch (filter)
            {
            case 1:
                pred = a;
                break;
            case 2:
                pred = b;
                break;
            case 3:
                // The average truncates: a = 7 and b = 4 predict 5.
                pred = (a + b) / 2;
                break;
            case 4:
                pred = Paeth(a, b, c);
                break;
            default:
                break;
            }
            // The difference wraps modulo 256, which the decoder's addition undoes.
            raw.push_back(uint8_t(current[i] - pred));
        }
        // After the swap, previous holds the unfiltered bytes of the row just written, which the
        // next row predicts from.
        previous.swap(current);
    }
}
} // namespace

std::vector<uint8_t> EncodePng(const SImage& image, int filter, bool interlaced)
{
    if (!image.IsValid() || filter < 0 || filter > 4) return {};
    // Indexed by channel count: grey 0, grey + alpha 4, RGB 2, RGBA 6. Slot 0 is never read
    // because IsValid rejects zero channels.
    static const uint8_t kColorType[5] = {0, 0, 4, 2, 6};
    const size_t bpp = image.channels;
    auto pixel = [&](uint32_t x, uint32_t y) { return &image.pixels[(size_t(y) * image.width + x) * bpp]; };
    std::vector<uint8_t> raw;
    if (!interlaced)
        AppendFiltered(raw, image.width, image.height, bpp, filter, pixel);
    else
    {
        // Adam7 passes, each given as {x start, y start, x step, y step}.
        static const uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : kPasses)
        {
            // The pass size rounds up: a 5-wide image in pass 2 (start 4, step 8) gets (5 - 4 + 7)
            // / 8 = 1 column. Empty passes are skipped because they contribute no rows.
            uint32_t w = image.width > p[0] ? (image.width - p[0] + p[2] - 1) / p[2] : 0;
            uint32_t h = image.height > p[1] ? (image.height - p[1] + p[3] - 1) / p[3] : 0;
            if (w && h)
                AppendFiltered(raw, w, h, bpp, filter,
                               [&](uint32_t x, uint32_t y)
                               { return pixel(p[0] + x * p[2], p[1] + y * p[3]); });
        }
    }
    // compressBound gives a worst-case size, so compress2 fits in one call; packedSize then holds
    // the real size.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32BE(header, image.width);
    Put32BE(header, image.height);
    header.push_back(8);
    header.push_back(kColorType[image.channels]);
    header.push_back(0); // deflate
    header.push_back(0); // adaptive filtering
    header.push_back(interlaced ? 1 : 0);
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> EncodeTga(const SImage& image, const STgaOptions& options)
{
    if (!image.IsValid()) return {};
    const bool grey = image.channels == 1;
    const uint32_t bytes = grey ? 1 : (image.channels == 3 ? 3 : 4);
    std::vector<uint8_t> out;
    out.push_back(0); // no image id
    out.push_back(0); // no colour map
    // Image type 2 (true colour) or 3 (grey), plus 8 for the RLE variants 10 and 11.
    out.push_back(uint8_t((grey ? 3 : 2) + (options.rle ? 8 : 0)));
    out.insert(out.end(), 5, 0); // colour map fields (no colour map)
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, image.width);
    Put16(out, image.height);
    out.push_back(uint8_t(bytes * 8));
    // The descriptor holds 8 alpha bits for 32-bit pixels, and bit 5 when the first stored row is
    // the top one.
    out.push_back(uint8_t((bytes == 4 ? 8 : 0) | (options.topDown ? 0x20 : 0)));

    std::vector<uint8_t> row(size_t(image.width) * bytes);
    for (uint32_t stored = 0; stored < image.height; ++stored)
    {
        // By default the file is bottom-up, so the first stored row is the image's last.
        uint32_t y = options.topDown ? stored : image.height - 1 - stored;
        for (uint32_t x = 0; x < image.width; ++x)
        {
            uint8_t rgba[4];
            GetRGBA(image, size_t(y) * image.width + x, rgba);
            uint8_t* p = row.data() + size_t(x) * bytes;
            if (grey)
                p[0] = rgba[0];
            else
            {
                p[0] = rgba[2];
                p[1] = rgba[1];
                p[2] = rgba[0];
                if (bytes == 4) p[3] = rgba[3];
            }
        }
        if (!options.rle)
        {
            out.insert(out.end(), row.begin(), row.end());
            continue;
        }
        // Packets never cross a row, as the format recommends.
        for (uint32_t x = 0; x < image.width;)
        {
            // A run packet covers up to 128 equal pixels: a header of 0x80 | (count - 1), then one
            // pixel.
            uint32_t run = 1;
            while (x + run < image.width && run < 128 &&
                   std::memcmp(&row[size_t(x) * bytes], &row[size_t(x + run) * bytes], bytes) == 0)
                ++run;
            if (run > 1)
            {
                out.push_back(uint8_t(0x80 | (run - 1)));
                out.insert(out.end(), &row[size_t(x) * bytes], &row[size_t(x) * bytes] + bytes);
                x += run;
                continue;
            }
            // A raw packet grows until the next two pixels are equal, leaving them to start a run.
            // For example, the row A A B C C gives run(2, A), raw(B), run(2, C).
            uint32_t raw = 1;
            while (x + raw < image.width && raw < 128 &&
                   (x + raw + 1 >= image.width || std::memcmp(&row[size_t(x + raw) * bytes],
                                                              &row[size_t(x + raw + 1) * bytes], bytes) != 0))
                ++raw;
            out.push_back(uint8_t(raw - 1));
            out.insert(out.end(), &row[size_t(x) * bytes], &row[size_t(x + raw) * bytes]);
            x += raw;
        }
    }
    return out;
}

std::vector<uint8_t> EncodeBmp(const SImage& image, bool topDown)
{
    if (!image.IsValid()) return {};
    const bool alpha = image.channels == 2 || image.channels == 4;
    // Grey and RGB are written as 24-bit B G R; any alpha gives 32-bit B G R A.
    const uint32_t bytes = alpha ? 4 : 3;
    // Rows pad to 4 bytes: a width of 3 at 24 bits is 9 bytes, stored in 12.
    const uint32_t stride = (image.width * bytes + 3) & ~3u;
    const uint32_t dataSize = stride * image.height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // File size, a reserved zero, and the pixel data offset after the 14-byte file header and the
    // 40-byte info header.
    Put32(out, 14 + 40 + dataSize);
    Put32(out, 0);
    Put32(out, 14 + 40);
    Put32(out, 40);
    Put32(out, image.width);
    // A negative height marks a top-down bitmap.
    Put32(out, topDown ? uint32_t(-int32_t(image.height)) : image.height);
    Put16(out, 1);
    Put16(out, bytes * 8);
    Put32(out, 0); // BI_RGB
    Put32(out, dataSize);
    // Horizontal and vertical resolution in pixels per metre, followed by zero palette counts.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (uint32_t stored = 0; stored < image.height; ++stored)
    {
        uint32_t y = topDown ? stored : image.height - 1 - stored;
        size_t start = out.size();
        for (uint32_t x = 0; x < image.width; ++x)
        {
            uint8_t rgba[4];
            GetRGBA(image, size_t(y) * image.width + x, rgba);
            out.push_back(rgba[2]);
            out.push_back(rgba[1]);
            out.push_back(rgba[0]);
            if (alpha) out.push_back(rgba[3]);
        }
        // Zero-fills the rest of the row up to the stride.
        out.resize(start + stride, 0);
    }
    return out;
}

SImage MakeTestImage(uint32_t width, uint32_t height, uint32_t channels, uint32_t seed)
{
    SImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.resize(size_t(width) * height * channels);
    // Values wrap to 8 bits. At seed 1, pixel (1, 0) channel 0 is 37 + 17 + 7 = 61.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                image.pixels[(size_t(y) * width + x) * channels + c] =
                    uint8_t(x * 37 + y * 91 + c * 53 + seed * 17 + ((x ^ y) & 3) * 7);
    return image;
}

namespace
{
// manager must stay the first member: info->err points at it, and JpegWriteError casts that
// pointer to the whole struct to reach jump.
struct SJpegWriteErrors
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Replaces libjpeg's default error_exit. Jumping back to CompressJpeg's setjmp makes it return
// false instead of ending the process.
void JpegWriteError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<SJpegWriteErrors*>(info->err)->jump, 1);
}

// libjpeg reports errors by longjmp: nothing with a destructor lives here.
bool CompressJpeg(jpeg_compress_struct* info, SJpegWriteErrors* errors, const SImage* image, int quality,
                  bool progressive, unsigned char** buffer, unsigned long* size)
{
    if (setjmp(errors->jump)) return false;
    jpeg_create_compress(info);
    // libjpeg allocates buffer and sets size as compression proceeds; EncodeJpeg copies the bytes
    // out and frees buffer.
    jpeg_mem_dest(info, buffer, size);
    info->image_width = image->width;
    info->image_height = image->height;
    info->input_components = int(image->channels);
    info->in_color_space = image->channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    if (progressive) jpeg_simple_progression(info);
    jpeg_start_compress(info, TRUE);
    const size_t stride = size_t(image->width) * image->channels;
    while (info->next_scanline < info->image_height)
    {
        // Passes one scanline per call, addressed by next_scanline, which libjpeg advances.
        JSAMPROW row = const_cast<JSAMPROW>(image->pixels.data() + info->next_scanline * stride);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}
} // namespace

std::vector<uint8_t> EncodeJpeg(const SImage& image, int quality, bool progressive)
{
    if (!image.IsValid() || (image.channels != 1 && image.channels != 3) || quality < 1 || quality > 100)
        return {};
    jpeg_compress_struct info = {};
    SJpegWriteErrors errors = {};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegWriteError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> out;
    if (CompressJpeg(&info, &errors, &image, quality, progressive, &buffer, &size))
        out.assign(buffer, buffer + size);
    // Runs after success and failure alike, before the output buffer is released.
    jpeg_destroy_compress(&info);
    // free accepts null, which buffer still is if libjpeg never allocated it.
    std::free(buffer);
    return out;
}
