// halcyra-tool tex: images to `.tex` and back, losslessly for the formats that
// keep every channel; the options reach the file; refused input is an error.

#include "tests/support/TestSupport.h"
#include "tools/assetlib/ImageFiles.h"
#include "tools/assetlib/TexWriter.h"

#include <gtest/gtest.h>

namespace
{
// Copies each byte into a std::string, so encoded bytes compare directly with what ReadTestFile
// returns.
std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The image with its channels reduced or widened the way the tool's
// conversions do (grey from colour by rounded luma; alpha 255 when added).
SImage WithChannels(const SImage& image, uint32_t channels)
{
    SImage out = image;
    out.channels = channels;
    out.pixels.clear();
    // The product is computed in size_t, so width times height cannot wrap in 32 bits; each source
    // pixel starts at i times the source channel count.
    for (size_t i = 0; i < size_t(image.width) * image.height; ++i)
    {
        const uint8_t* p = &image.pixels[i * image.channels];
        // A grey source repeats its one value as r, g and b, so a grey pixel v gets luma (v × 1000
        // + 500) / 1000 = v and passes through unchanged.
        uint8_t r = p[0], g = image.channels >= 3 ? p[1] : p[0], b = image.channels >= 3 ? p[2] : p[0];
        // Alpha comes from the fourth channel of RGBA or the second of grey-alpha, and is 255 for
        // grey or RGB.
        uint8_t a = image.channels == 4 ? p[3] : (image.channels == 2 ? p[1] : 255);
        // The weights sum to 1000 and the +500 rounds to the nearest value: pure red 255 gives
        // (76245 + 500) / 1000 = 76.
        uint8_t luma = uint8_t((r * 299u + g * 587u + b * 114u + 500u) / 1000u);
        switch (channels)
        {
        case 1:
            out.pixels.push_back(luma);
            break;
        case 2:
            out.pixels.insert(out.pixels.end(), {luma, a});
            break;
        case 3:
            out.pixels.insert(out.pixels.end(), {r, g, b});
            break;
        // Any requested count other than 1, 2 or 3 yields four channels.
        default:
            out.pixels.insert(out.pixels.end(), {r, g, b, a});
            break;
        }
    }
    return out;
}
} // namespace

TEST(TexCommand, ImagesRoundTripThroughTexFiles)
{
    CTempDir dir;
    const struct
    {
        const char* name;
        uint32_t channels;
        // Captureless lambdas convert to this plain function pointer, so each case picks its own
        // encoder and encoder arguments.
        std::vector<uint8_t> (*encode)(const SImage&);
        std::vector<std::string> options;
        // The channel count the round-tripped PNG should have; it differs from channels only where
        // --format asks for another layout.
        uint32_t outChannels;
    } cases[] = {
        {"rgba.png", 4, [](const SImage& i) { return EncodePng(i, 4); }, {}, 4},
        {"rgb.png", 3, [](const SImage& i) { return EncodePng(i, 1); }, {}, 3},
        {"grey.png", 1, [](const SImage& i) { return EncodePng(i); }, {}, 1},
        {"bgra.tga",
         4,
         [](const SImage& i) {
             return EncodeTga(i, {true, false});
         },
         {},
         4},
        {"bgr.tga", 3, [](const SImage& i) { return EncodeTga(i); }, {}, 3},
        {"grey.tga",
         1,
         [](const SImage& i) {
             return EncodeTga(i, {false, true});
         },
         {},
         1},
        {"bgr.bmp", 3, [](const SImage& i) { return EncodeBmp(i); }, {}, 3},
        {"to-bgra.png", 4, [](const SImage& i) { return EncodePng(i); }, {"--format", "bgra"}, 4},
        {"to-rgba.bmp", 3, [](const SImage& i) { return EncodeBmp(i, true); }, {"--format", "rgba"}, 4},
        {"to-rgb.png", 4, [](const SImage& i) { return EncodePng(i); }, {"--format", "rgb"}, 3},
        {"to-l8.tga", 3, [](const SImage& i) { return EncodeTga(i); }, {"--format", "l8"}, 1},
        {"to-la8.png", 4, [](const SImage& i) { return EncodePng(i); }, {"--format", "la8"}, 2},
        {"grey-to-la8.png", 1, [](const SImage& i) { return EncodePng(i); }, {"--format", "la8"}, 2},
    };
    for (const auto& c : cases)
    {
        // 7 × 5 is an odd size: 7 pixels of 3 bytes make 21-byte rows, not a multiple of four.
        SImage image = MakeTestImage(7, 5, c.channels, 3);
        WriteTestFile(dir / c.name, c.encode(image));
        // Every case reuses out.tex and back.png, so each iteration overwrites the files of the
        // one before.
        std::vector<std::string> args = {"tex", "from-image", dir / c.name, dir / "out.tex"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // An ASSERT failure ends the whole test at the first failing case; the case name in the
        // message identifies it.
        SToolResult made = RunTool(args);
        ASSERT_EQ(made.status, 0) << c.name << ": " << made.err;
        SToolResult back = RunTool({"tex", "to-image", dir / "out.tex", dir / "back.png"});
        ASSERT_EQ(back.status, 0) << c.name << ": " << back.err;
        // The comparison is byte for byte: the tool's PNG must equal EncodePng with default
        // arguments applied to the source as WithChannels converts it. For example, to-la8
        // compares against luma plus the original alpha, and to-rgba.bmp against RGB with alpha
        // 255.
        EXPECT_EQ(ReadTestFile(dir / "back.png"), AsString(EncodePng(WithChannels(image, c.outChannels))))
            << c.name;
    }
}

TEST(TexCommand, OptionsReachTheFileAndInfoReportsThem)
{
    CTempDir dir;
    SImage image = MakeTestImage(4, 2, 4);
    WriteTestFile(dir / "in.png", EncodePng(image));
    // --mipmaps and --clamp must show up in the header fields set below.
    ASSERT_EQ(RunTool({"tex", "from-image", dir / "in.png", dir / "a.tex", "--mipmaps", "--clamp"}).status,
              0);
    // The exact file: RGBA rows bottom first, mipmaps, clamp, trilinear minification.
    std::vector<uint8_t> bottomFirst;
    // y-- > 0 runs y from height − 1 down to 0 (here 1, then 0), copying 16-byte rows of 4 pixels
    // × 4 channels, so the last image row comes first.
    for (uint32_t y = image.height; y-- > 0;)
        bottomFirst.insert(bottomFirst.end(), image.pixels.begin() + y * 16,
                           image.pixels.begin() + (y + 1) * 16);
    STexLayout layout;
    // 6 is the format that info reports as "rgba" below.
    layout.format = 6;
    layout.width = 4;
    layout.height = 2;
    // Flags of 1 is what info reports together with "mipmaps": true.
    layout.flags = 1;
    // A wrap of 0 is what info reports as "clamp".
    layout.wrap = 0;
    layout.minFilter = 5;
    // The whole file, header included, must equal BuildTex of this layout and the flipped rows.
    EXPECT_EQ(ReadTestFile(dir / "a.tex"),
              AsString(BuildTex(layout, bottomFirst.data(), bottomFirst.size())));

    SToolResult info = RunTool({"tex", "info", dir / "a.tex"});
    ASSERT_EQ(info.status, 0) << info.err;
    // A substring search: each field must appear with exactly this spacing and quoting, but
    // neither field order nor extra fields are checked.
    for (const char* field :
         {"\"format\": \"rgba\"", "\"width\": 4", "\"height\": 2", "\"flags\": 1", "\"mipmaps\": true",
          "\"wrap\": \"clamp\"", "\"min_filter\": 5", "\"mag_filter\": 1"})
        EXPECT_NE(info.out.find(field), std::string::npos) << field << "\n" << info.out;
}

TEST(TexCommand, RefusedInputIsAnError)
{
    CTempDir dir;
    // 64 bytes of value 1; each file below takes only what it needs.
    std::vector<uint8_t> pixels(16 * 4, 1);
    STexLayout shortData;
    shortData.width = shortData.height = 16;
    // The header's data size is forced to 8 bytes, far below what 16 × 16 pixels need.
    shortData.overrideDataSize = true;
    shortData.dataSize = 8;
    WriteTestFile(dir / "short.tex", BuildTex(shortData, pixels.data(), pixels.size()));
    STexLayout palette;
    // Info must refuse a file with format 11, built here from the first 16 bytes of the buffer.
    palette.format = 11;
    palette.width = palette.height = 4;
    WriteTestFile(dir / "palette.tex", BuildTex(palette, pixels.data(), 16));
    WriteTestFile(dir / "text.png", std::string("not an image"));
    // A valid PNG, so the last two from-image failures can come only from their options.
    WriteTestFile(dir / "ok.png", EncodePng(MakeTestImage(2, 2, 3)));

    // Covers a truncated file, a refused format, a missing file, an unreadable image, an unknown
    // format name, an unknown option and an unknown subcommand.
    const std::vector<std::vector<std::string>> failing = {
        {"tex", "info", dir / "short.tex"},
        {"tex", "info", dir / "palette.tex"},
        {"tex", "info", dir / "missing.tex"},
        {"tex", "to-image", dir / "short.tex", dir / "x.png"},
        {"tex", "from-image", dir / "text.png", dir / "x.tex"},
        {"tex", "from-image", dir / "ok.png", dir / "x.tex", "--format", "rgb565"},
        {"tex", "from-image", dir / "ok.png", dir / "x.tex", "--bogus"},
        {"tex", "frobnicate"},
    };
    for (const auto& args : failing)
    {
        SToolResult result = RunTool(args);
        // Each failure must exit with exactly 1 and put text in err; for the frobnicate case,
        // args[1] and args.back() are the same word.
        EXPECT_EQ(result.status, 1) << args[1] << " " << args.back();
        EXPECT_FALSE(result.err.empty()) << args[1] << " " << args.back();
    }
    // Three failing from-image runs target x.tex, and none may leave a file behind.
    EXPECT_FALSE(TestFileExists(dir / "x.tex"));
}

TEST(TexCommand, GreyAndAlphaImagesLoadAndRefusalsSayWhy)
{
    CTempDir dir;
    // Grey + alpha, as painting programs write flat art with soft edges.
    SImage greyAlpha = MakeTestImage(5, 3, 2);
    WriteTestFile(dir / "ga.png", EncodePng(greyAlpha));
    SToolResult made = RunTool({"tex", "from-image", dir / "ga.png", dir / "ga.tex"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(RunTool({"tex", "to-image", dir / "ga.tex", dir / "back.png"}).status, 0);
    // A grey-alpha PNG goes to .tex and back with its bytes unchanged.
    EXPECT_EQ(ReadTestFile(dir / "back.png"), AsString(EncodePng(greyAlpha)));
    SToolResult info = RunTool({"tex", "info", dir / "ga.tex"});
    // Without --format, two-channel input is stored as la8.
    EXPECT_NE(info.out.find("\"format\": \"la8\""), std::string::npos) << info.out;

    // A valid image over the size limit is refused as too large, with the limit.
    std::vector<uint8_t> wide = EncodePng(MakeTestImage(16385, 1, 1));
    WriteTestFile(dir / "wide.png", wide);
    SToolResult refused = RunTool({"tex", "from-image", dir / "wide.png", dir / "wide.tex"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("too large"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("16384"), std::string::npos) << refused.err;
    std::vector<uint8_t> small = EncodePng(MakeTestImage(40, 40, 3));
    // Only the first half of a valid 40 × 40 PNG is written; the cast to long gives the iterator a
    // signed offset.
    WriteTestFile(dir / "cut.png",
                  std::vector<uint8_t>(small.begin(), small.begin() + long(small.size() / 2)));
    SToolResult cut = RunTool({"tex", "from-image", dir / "cut.png", dir / "x.tex"});
    EXPECT_EQ(cut.status, 1);
    // Truncated data gives a "damaged at byte" message, which is distinct from the too-large
    // refusal.
    EXPECT_NE(cut.err.find("damaged at byte"), std::string::npos) << cut.err;
}
