#include "engine/textures/ImageReaders.h"

#include "engine/textures/PixelFormat.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Engine
{
namespace
{
// libpng reports errors by longjmp. Everything the jump may cross is plain C
// data: the state below, the png structures (destroyed by the caller on every
// path) and buffers owned by frames above the setjmp.
struct SPngSource
{
    const uint8_t* data;
    size_t size;
    size_t at; // bytes handed to libpng so far: where damage was found
    char message[160];
};

void PngRead(png_structp png, png_bytep out, size_t count)
{
    SPngSource* source = static_cast<SPngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at)
    {
        source->at = source->size;
        png_error(png, "the file ends early");
    }
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

void PngError(png_structp png, png_const_charp message)
{
    SPngSource* source = static_cast<SPngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof(source->message), "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{
    // Warnings (a damaged ancillary chunk, an odd gamma) leave the pixels intact.
}

struct SPngLayout
{
    uint32_t width, height, channels;
    size_t rowBytes;
};

// Reads the header and sets the conversions to 8-bit grey, grey + alpha, RGB
// or RGBA. No C++ object with a destructor lives in this frame.
bool ReadPngHeader(png_structp png, png_infop info, SPngLayout* layout)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // A transparent colour or level, and palette alpha, become an alpha channel.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png); // rounded, not cut
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout->width = width;
    layout->height = height;
    layout->channels = png_get_channels(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadPngRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Through the end chunk, so that a cut or damaged tail is found too.
    png_read_end(png, nullptr);
    return true;
}

struct SPngReadState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~SPngReadState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};
} // namespace

EImageRead ReadPng(const uint8_t* data, size_t size, SDecodedImage& out, std::string& why)
{
    out = SDecodedImage();
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return IMAGE_READ_NOT_MINE;
    SPngSource source = {data, size, 8, {}};
    SPngReadState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
    if (!state.png) return why = "out of memory", IMAGE_READ_REFUSED;
    state.info = png_create_info_struct(state.png);
    if (!state.info) return why = "out of memory", IMAGE_READ_REFUSED;
    png_set_read_fn(state.png, &source, PngRead);
    png_set_sig_bytes(state.png, 8);
    // Our own limit is checked below with its reason; libpng's would come first.
    png_set_user_limits(state.png, 0x7FFFFFFF, 0x7FFFFFFF);

    SPngLayout layout = {};
    if (!ReadPngHeader(state.png, state.info, &layout))
        return why = DamagedAt(source.at, source.message), IMAGE_READ_REFUSED;
    if (layout.channels < 1 || layout.channels > 4 ||
        layout.rowBytes != size_t(layout.width) * layout.channels)
        return why = "unsupported variant of PNG", IMAGE_READ_REFUSED;
    if (!ImageSizeAllowed(layout.width, layout.height, layout.channels))
        return why = ImageSizeReason(layout.width, layout.height), IMAGE_READ_REFUSED;

    out.pixels.resize(size_t(layout.width) * layout.height * layout.channels);
    // PNG stores the top row first; textures want the bottom row first.
    std::vector<png_bytep> rows(layout.height);
    for (uint32_t y = 0; y < layout.height; ++y)
        rows[y] = out.pixels.data() + size_t(layout.height - 1 - y) * layout.rowBytes;
    if (!ReadPngRows(state.png, rows.data()))
    {
        out = SDecodedImage();
        return why = DamagedAt(source.at, source.message), IMAGE_READ_REFUSED;
    }
    static const uint32_t kFormats[5] = {0, PIXEL_FORMAT_I8, PIXEL_FORMAT_LA8, PIXEL_FORMAT_RGB8,
                                         PIXEL_FORMAT_RGBA8};
    out.width = layout.width;
    out.height = layout.height;
    out.bitsPerPixel = layout.channels * 8;
    out.format = kFormats[layout.channels];
    return IMAGE_READ_OK;
}
} // namespace Engine
