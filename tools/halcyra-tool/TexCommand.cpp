// halcyra-tool tex: makes `.tex` textures from images, turns them back into
// PNG images and shows what the game reads from them. The image readers and
// the `.tex` parser are the game's own, so the tool accepts and refuses
// exactly what the game does.

#include "core/filesystem/ResourceHeader.h"
#include "core/filesystem/StreamIn.h"
#include "engine/textures/ImageDecoder.h"
#include "engine/textures/PixelFormat.h"
#include "engine/textures/TexBody.h"
#include "tools/assetlib/ImageFiles.h"
#include "tools/assetlib/Json.h"
#include "tools/assetlib/TexWriter.h"
#include "tools/halcyra-tool/Command.h"

#include <cstdio>
#include <cstring>

namespace
{
// Handles the 'tex' subcommands. FromImage decodes an image with the game's decoder and converts
// its pixels to the chosen format. It then builds a .tex with BuildTex and checks it with ReadTex
// before writing. ToImage reads a .tex through ReadTex, converts its pixels to R,G,B order and
// flips the rows before PNG encoding. Info prints what ReadTex reports as JSON. Every pixel
// conversion goes through one RGBA pixel, with ToRGBA and FromRGBA covering the six colour formats
// of kFormats.
const char kUsage[] = "usage: halcyra-tool tex from-image IN OUT.tex [--format rgba|rgb|bgra|bgr|l8|la8] "
                      "[--mipmaps] [--clamp]\n"
                      "       halcyra-tool tex to-image IN.tex OUT.png\n"
                      "       halcyra-tool tex info IN.tex\n"
                      "\n"
                      "from-image  reads a TGA, JPEG, PNG or BMP image the way the game reads\n"
                      "            loose textures and writes it as a .tex file: in the image's own pixel\n"
                      "            format unless --format says otherwise, with mipmaps built by the\n"
                      "            game (--mipmaps, trilinear minification) or not (linear), and\n"
                      "            clamped (--clamp) or repeating texture coordinates.\n"
                      "to-image    writes the pixels of a .tex file as a PNG image (grey, grey and\n"
                      "            alpha, RGB or RGBA as the format has).\n"
                      "info        prints the format, size, flags, wrap mode and filters the game\n"
                      "            reads from a .tex file as JSON; a file the game refuses is an\n"
                      "            error.\n";

struct SFormatName
{
    const char* name;
    uint32_t code;
};
// These are the names for the format codes the tool prints and accepts. The two depth codes have
// names for info output but no colour conversion.
const SFormatName kFormats[] = {{"l8", 2},   {"rgb", 5},      {"rgba", 6},     {"bgr", 7},
                                {"bgra", 8}, {"depth24", 12}, {"depth16", 13}, {"la8", 14}};
// Indexed by the wrap code: 0 is clamp, 1 is repeat and 2 is mirror.
const char* const kWrapNames[] = {"clamp", "repeat", "mirror"};

const char* FormatName(uint32_t code)
{
    for (const SFormatName& f : kFormats)
        if (f.code == code) return f.name;
    return "unsupported";
}

// One pixel of a colour format as R G B A.
void ToRGBA(uint32_t format, const uint8_t* p, uint8_t rgba[4])
{
    // Any code not listed falls to the default and is read as bgra, so callers pass only colour
    // formats.
    switch (format)
    {
    case 2:
        rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = 255;
        break;
    case 14:
        rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = p[1];
        break;
    case 5:
        rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2], rgba[3] = 255;
        break;
    case 7:
        rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = 255;
        break;
    case 6:
        rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2], rgba[3] = p[3];
        break;
    default:
        rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3];
        break; // 8
    }
}

void FromRGBA(uint32_t format, const uint8_t rgba[4], std::vector<uint8_t>& out)
{
    // Rounded Rec. 601 luma: exact for grey pixels, so grey images survive.
    uint8_t luma = uint8_t((rgba[0] * 299u + rgba[1] * 587u + rgba[2] * 114u + 500u) / 1000u);
    // Grey output keeps only luma, so pure red 255,0,0 becomes (76245 + 500) / 1000 = 76. rgb and
    // bgr drop alpha, while la8 keeps it beside the luma.
    switch (format)
    {
    case 2:
        out.push_back(luma);
        break;
    case 14:
        out.insert(out.end(), {luma, rgba[3]});
        break;
    case 5:
        out.insert(out.end(), {rgba[0], rgba[1], rgba[2]});
        break;
    case 7:
        out.insert(out.end(), {rgba[2], rgba[1], rgba[0]});
        break;
    case 6:
        out.insert(out.end(), rgba, rgba + 4);
        break;
    default:
        out.insert(out.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
        break; // 8
    }
}

std::vector<uint8_t> Convert(uint32_t from, uint32_t to, const std::vector<uint8_t>& pixels, size_t count)
{
    // When both formats are the same, the pixels are returned untouched. Otherwise each of count
    // pixels is read step bytes apart and appended in the target format.
    if (from == to) return pixels;
    const uint32_t step = Engine::GetPixelFormatBits(from) / 8;
    std::vector<uint8_t> out;
    out.reserve(count * Engine::GetPixelFormatBits(to) / 8);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t rgba[4];
        ToRGBA(from, pixels.data() + i * step, rgba);
        FromRGBA(to, rgba, out);
    }
    return out;
}

bool IsColorFormat(uint32_t format)
{
    return format == 2 || format == 5 || format == 6 || format == 7 || format == 8 || format == 14;
}

// The body of a .tex file the game would load; error set otherwise.
bool ReadTex(const std::string& bytes, Engine::STexBody& body, std::string& error)
{
    SResourceHeader header;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The size check comes first so that CheckResourceHeader never reads past a short file.
    if (bytes.size() < kResourceHeaderSize || !CheckResourceHeader(data, kResourceHeaderSize, 1, &header))
    {
        error = "not a texture resource file (bad header)";
        return false;
    }
    // bytes.size() is at least the header size here, so the subtraction cannot wrap.
    if (header.bodySize > bytes.size() - kResourceHeaderSize)
    {
        error = "the body is shorter than its header says";
        return false;
    }
    CStreamInMem stream;
    if (!stream.Attach(data + kResourceHeaderSize, header.bodySize))
    {
        error = "empty body";
        return false;
    }
    Engine::ETexBodyResult result = Engine::ParseTexBody(stream, body);
    if (result != Engine::TEX_BODY_OK)
    {
        error = Engine::GetTexBodyResultText(result);
        return false;
    }
    if (!Engine::IsPixelFormatSupported(body.format))
    {
        error = "pixel format " + std::to_string(body.format) + " is not supported";
        return false;
    }
    return true;
}

int FromImage(int argc, char** argv)
{
    std::string in = argv[2], out = argv[3];
    // Format 0 means the image's own format, flags 0 means no mipmaps, and wrap 1 is repeat in
    // kWrapNames.
    uint32_t format = 0, flags = 0, wrap = 1;
    for (int i = 4; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--mipmaps") == 0)
            flags = 1;
        else if (std::strcmp(argv[i], "--clamp") == 0)
            wrap = 0;
        else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc)
        {
            const char* name = argv[++i];
            // Only names whose code is a colour format set format, so depth16 and depth24 never
            // do.
            for (const SFormatName& f : kFormats)
                if (std::strcmp(name, f.name) == 0 && IsColorFormat(f.code)) format = f.code;
            if (!format) return ToolError(std::string("unknown format '") + name + "'");
        }
        else
            return ToolError(std::string("unknown option '") + argv[i] + "'");
    }
    std::string bytes;
    if (!ReadHostFile(in, bytes)) return ToolError("cannot read '" + in + "'");
    Engine::SDecodedImage image;
    std::string why;
    if (!Engine::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, &why))
        return ToolError("'" + in + "' cannot be loaded by the game: " + why);
    // Decoded images in anything but the six colour formats are refused, as ToRGBA could not read
    // them.
    if (!IsColorFormat(image.format)) return ToolError("'" + in + "' has no colour format a texture takes");
    if (!format) format = image.format;
    std::vector<uint8_t> pixels =
        Convert(image.format, format, image.pixels, size_t(image.width) * image.height);
    STexLayout layout;
    layout.format = format;
    layout.width = image.width;
    layout.height = image.height;
    layout.flags = flags;
    layout.wrap = wrap;
    // The minification filter follows whether mipmaps were asked for, as the usage text describes;
    // magnification uses one filter either way.
    layout.minFilter = flags ? 5 : 1;
    layout.magFilter = 1;
    std::vector<uint8_t> tex = BuildTex(layout, pixels.data(), pixels.size());
    // What we write must be what the game loads.
    Engine::STexBody check;
    std::string error;
    // The built file is read back through the same checks info uses. A refusal means the writer
    // and the parser disagree, and nothing is written.
    if (!ReadTex(std::string(tex.begin(), tex.end()), check, error))
        return ToolError("internal: the written texture is refused: " + error);
    if (!WriteHostFile(out, tex)) return ToolError("cannot write '" + out + "'");
    return 0;
}

int ToImage(const std::string& in, const std::string& out)
{
    std::string bytes, error;
    Engine::STexBody body;
    if (!ReadHostFile(in, bytes)) return ToolError("cannot read '" + in + "'");
    if (!ReadTex(bytes, body, error)) return ToolError("'" + in + "': " + error);
    // Depth textures are refused because ToRGBA and FromRGBA only know colour formats.
    if (!IsColorFormat(body.format)) return ToolError("'" + in + "': depth textures have no picture");
    SImage image;
    image.width = body.width;
    image.height = body.height;
    // Channels follow the stored format: l8 has 1, la8 has 2, rgb and bgr have 3, and rgba and
    // bgra have 4. target is then the format with that many channels in R,G,B order (l8, la8, rgb
    // or rgba), matching the PNG layout.
    image.channels =
        body.format == 2 ? 1 : (body.format == 14 ? 2 : (body.format == 5 || body.format == 7 ? 3 : 4));
    const uint32_t target =
        image.channels == 1 ? 2 : (image.channels == 2 ? 14 : (image.channels == 3 ? 5 : 6));
    const size_t count = size_t(body.width) * body.height;
    // Copies width × height pixels from the start of the body's pixel data, at the stored format's
    // bytes per pixel.
    std::vector<uint8_t> stored(body.pixels,
                                body.pixels + count * Engine::GetPixelFormatBits(body.format) / 8);
    std::vector<uint8_t> pixels = Convert(body.format, target, stored, count);
    // Texture rows start at the bottom; image rows at the top.
    const size_t row = size_t(body.width) * image.channels;
    image.pixels.resize(pixels.size());
    // Row y of the texture goes to image row height - 1 - y, so with a height of 4, texture row 0
    // becomes image row 3.
    for (uint32_t y = 0; y < body.height; ++y)
        std::memcpy(&image.pixels[(body.height - 1 - y) * row], &pixels[y * row], row);
    if (!WriteHostFile(out, EncodePng(image))) return ToolError("cannot write '" + out + "'");
    return 0;
}

int Info(const std::string& path)
{
    std::string bytes, error;
    Engine::STexBody body;
    if (!ReadHostFile(path, bytes)) return ToolError("cannot read '" + path + "'");
    if (!ReadTex(bytes, body, error))
        return ToolError("'" + path + "' is not a texture the game can load: " + error);
    // mipmaps is bit 0 of flags, the same bit --mipmaps sets. A wrap code past the table is shown
    // as repeat.
    std::string out = "{\n  \"file\": " + JsonQuote(path) + ",\n  \"format\": \"" + FormatName(body.format) +
                      "\",\n  \"format_code\": " + std::to_string(body.format) +
                      ",\n  \"width\": " + std::to_string(body.width) +
                      ",\n  \"height\": " + std::to_string(body.height) +
                      ",\n  \"flags\": " + std::to_string(body.flags) +
                      ",\n  \"mipmaps\": " + ((body.flags & 1) ? "true" : "false") + ",\n  \"wrap\": \"" +
                      (body.wrap < 3 ? kWrapNames[body.wrap] : "repeat") +
                      "\",\n  \"min_filter\": " + std::to_string(body.minFilter) +
                      ",\n  \"mag_filter\": " + std::to_string(body.magFilter) +
                      ",\n  \"data_size\": " + std::to_string(body.dataSize) + "\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunTex(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (IsHelpFlag(argv[i]))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // A help flag anywhere wins first. from-image allows options after IN and OUT, while to-image
    // and info need exact argument counts.
    if (argc >= 4 && std::strcmp(argv[1], "from-image") == 0) return FromImage(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "to-image") == 0) return ToImage(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
    std::fputs(kUsage, stderr);
    return 1;
}
} // namespace

HALCYRA_TOOL_COMMAND("tex", "make .tex textures from images, back to PNG, and inspect them", RunTex);
