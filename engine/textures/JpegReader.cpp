#include "engine/textures/ImageReaders.h"

#include "engine/textures/PixelFormat.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace Engine
{
namespace
{
// libjpeg reports errors by longjmp. The jump only crosses libjpeg's frames
// and these callbacks; buffers belong to frames above the setjmp, and the
// decompressor is destroyed by the caller on every path.
struct SJpegErrors
{
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    long warnings;
    size_t warningAt;
    const uint8_t* data;
    size_t size;
};

size_t JpegOffset(j_decompress_ptr info, const uint8_t* data, size_t size)
{
    if (!info->src || !info->src->next_input_byte) return size;
    const uint8_t* at = info->src->next_input_byte;
    return at >= data && at <= data + size ? size_t(at - data) : size;
}

void JpegErrorExit(j_common_ptr info)
{
    SJpegErrors* errors = reinterpret_cast<SJpegErrors*>(info->err);
    errors->manager.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void JpegMessage(j_common_ptr info, int level)
{
    // Level -1 is corrupt data the library would paper over with grey: a
    // damaged file for us. The first such message is the one reported.
    SJpegErrors* errors = reinterpret_cast<SJpegErrors*>(info->err);
    if (level < 0 && errors->warnings++ == 0)
    {
        errors->manager.format_message(info, errors->message);
        errors->warningAt = JpegOffset(reinterpret_cast<j_decompress_ptr>(info), errors->data, errors->size);
    }
}

// Progressive files may hold any number of scans, each a pass over the whole
// image; a hostile file makes that a hang. Real encoders write about ten.
constexpr int kMaxScans = 500;

void JpegProgress(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
    {
        SJpegErrors* errors = reinterpret_cast<SJpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof(errors->message), "more than %d scans", kMaxScans);
        std::longjmp(errors->jump, 1);
    }
}

enum EJpegStep
{
    JPEG_STEP_FAILED,
    JPEG_STEP_DONE
};

// Header: size and colour space. No C++ object with a destructor lives here.
EJpegStep ReadJpegHeader(j_decompress_ptr info, SJpegErrors* errors, const uint8_t* data, size_t size)
{
    if (setjmp(errors->jump)) return JPEG_STEP_FAILED;
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = long(kMaxImageBytes) * 4;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    return JPEG_STEP_DONE;
}

EJpegStep ReadJpegRows(j_decompress_ptr info, SJpegErrors* errors, JSAMPROW* rows, uint32_t height)
{
    if (setjmp(errors->jump)) return JPEG_STEP_FAILED;
    jpeg_start_decompress(info);
    while (info->output_scanline < height)
        if (jpeg_read_scanlines(info, rows + info->output_scanline, height - info->output_scanline) == 0)
        {
            std::snprintf(errors->message, sizeof(errors->message), "the file ends early");
            return JPEG_STEP_FAILED;
        }
    jpeg_finish_decompress(info);
    return JPEG_STEP_DONE;
}

struct SJpegReadState
{
    jpeg_decompress_struct info = {};
    SJpegErrors errors = {};
    jpeg_progress_mgr progress = {};
    ~SJpegReadState() { jpeg_destroy_decompress(&info); }
};
} // namespace

EImageRead ReadJpeg(const uint8_t* data, size_t size, SDecodedImage& out, std::string& why)
{
    out = SDecodedImage();
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return IMAGE_READ_NOT_MINE;
    if (size > 0xFFFFFFFFu) return why = "too large: the file is over 4 GiB", IMAGE_READ_REFUSED;
    SJpegReadState state;
    state.info.err = jpeg_std_error(&state.errors.manager);
    state.errors.manager.error_exit = JpegErrorExit;
    state.errors.manager.emit_message = JpegMessage;
    state.errors.data = data;
    state.errors.size = size;
    if (ReadJpegHeader(&state.info, &state.errors, data, size) != JPEG_STEP_DONE)
        return why = DamagedAt(JpegOffset(&state.info, data, size), state.errors.message), IMAGE_READ_REFUSED;
    state.progress.progress_monitor = JpegProgress;
    state.info.progress = &state.progress;

    const uint32_t width = state.info.image_width, height = state.info.image_height;
    uint32_t channels = 0;
    switch (state.info.jpeg_color_space)
    {
    case JCS_GRAYSCALE:
        state.info.out_color_space = JCS_GRAYSCALE;
        channels = 1;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        state.info.out_color_space = JCS_RGB;
        channels = 3;
        break;
    default:
        return why = "unsupported variant of JPEG: CMYK or YCCK colour", IMAGE_READ_REFUSED;
    }
    if (!ImageSizeAllowed(width, height, channels))
        return why = ImageSizeReason(width, height), IMAGE_READ_REFUSED;

    out.pixels.resize(size_t(width) * height * channels);
    // JPEG stores the top row first; textures want the bottom row first.
    std::vector<JSAMPROW> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = out.pixels.data() + size_t(height - 1 - y) * width * channels;
    if (ReadJpegRows(&state.info, &state.errors, rows.data(), height) != JPEG_STEP_DONE ||
        state.errors.warnings > 0 || state.info.output_components != int(channels))
    {
        out = SDecodedImage();
        if (state.errors.message[0] == 0) std::snprintf(state.errors.message, JMSG_LENGTH_MAX, "bad layout");
        size_t at = state.errors.warnings > 0 ? state.errors.warningAt : JpegOffset(&state.info, data, size);
        return why = DamagedAt(at, state.errors.message), IMAGE_READ_REFUSED;
    }
    out.width = width;
    out.height = height;
    out.bitsPerPixel = channels * 8;
    out.format = channels == 1 ? PIXEL_FORMAT_I8 : PIXEL_FORMAT_RGB8;
    return IMAGE_READ_OK;
}
} // namespace Engine
