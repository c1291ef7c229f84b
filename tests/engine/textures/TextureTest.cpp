// Textures: `.tex` files and their damaged variants, loose images with their
// settings files and the precedence between them, copy and render targets,
// textures read from an open file, and the GL state the setters leave.

#include "core/filesystem/FileSystem.h"
#include "engine/device/GLCalls.h"
#include "engine/textures/ImageDecoder.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tools/assetlib/ImageFiles.h"
#include "tools/assetlib/TexWriter.h"

using namespace Engine;

namespace
{
class TextureGl : public CEngineFixture
{
  protected:
    // Every test reaches the texture manager through the engine the fixture owns; its calls return
    // -1 for a handle that failed, which the asserts below rely on.
    CTextureManager& T() { return *E().GetTextureManager(); }

    // The GL texture's level 0 as RGBA rows, bottom first. (The mipmap
    // builder scales sides that are not powers of two, so level 0 has the
    // size GL says, not necessarily the file's.)
    std::vector<uint8_t> ReadBack(int32_t handle)
    {
        // Precondition: the handle must be live, because the result of Get is dereferenced
        // directly.
        const CTexture2D* texture = T().Get(handle);
        GLint previous = 0, width = 0, height = 0;
        // The current 2D binding is saved and put back afterwards, so a readback never changes
        // what the engine has bound; the setter test below depends on that.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture->GetGLTexture());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        // Four bytes per texel. For example, a 5 x 3 texture gives 60 bytes.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        // Rows are packed with no padding, so the buffer holds exactly width x height x 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        return pixels;
    }

    // Reads one parameter of the handle's GL texture. It saves and restores the binding the same
    // way ReadBack does.
    GLint Parameter(int32_t handle, GLenum name)
    {
        GLint previous = 0, value = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, T().Get(handle)->GetGLTexture());
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        return value;
    }
};

// RGBA rows bottom first of an image given top row first.
std::vector<uint8_t> BottomFirstRGBA(const SImage& image)
{
    std::vector<uint8_t> out;
    // y counts down from height-1 to 0. The post-decrement test ends the loop once y has been 0,
    // so the unsigned counter never wraps.
    for (uint32_t y = image.height; y-- > 0;)
        for (uint32_t x = 0; x < image.width; ++x)
        {
            // Example: in a 5-wide, 4-channel image, pixel x=2, y=1 starts at (1*5+2)*4 = 28.
            const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * image.channels];
            // A one-channel value fills R, G and B. A two-channel image keeps alpha at 255 here,
            // which is why the grey-alpha test builds its expected pixels by hand.
            uint8_t rgba[4] = {p[0], p[0], p[0], 255};
            if (image.channels >= 3) rgba[1] = p[1], rgba[2] = p[2];
            if (image.channels == 4) rgba[3] = p[3];
            out.insert(out.end(), rgba, rgba + 4);
        }
    return out;
}
} // namespace

TEST_F(TextureGl, TexFileUploadsItsPixelsAndSettings)
{
    SImage image = MakeTestImage(5, 3, 4);
    std::vector<uint8_t> bottomFirst = BottomFirstRGBA(image);
    // The .tex body is stored bottom first, so the same buffer is what the readback must return.
    m_env.WriteData("Textures/Plain.tex", MakeTexFile(5, 3, 6, bottomFirst, 0, 0, 0, 0));
    int32_t handle = T().Acquire("Textures/Plain.tex");
    ASSERT_NE(handle, -1);
    const CTexture2D* texture = T().Get(handle);
    EXPECT_EQ(texture->GetFormat(), 6u);
    EXPECT_EQ(texture->GetFlags(), 0u);
    EXPECT_EQ(ReadBack(handle), bottomFirst);
    // With flags 0 the texture is clamped and filtered nearest, unlike the defaults for loose
    // images further down.
    EXPECT_EQ(Parameter(handle, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Parameter(handle, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(T().Acquire("TEXTURES\\plain.tex"), handle) << "names are shared whatever their spelling";
    // Two releases balance the two acquires. Only after the second one does Find stop finding the
    // name.
    T().Release(handle);
    T().Release(handle);
    EXPECT_EQ(T().Find("Textures/Plain.tex"), -1);
}

TEST_F(TextureGl, EveryFormatUploads)
{
    const struct
    {
        uint32_t format, bytes, flags;
    } cases[] = {{2, 1, 0}, {5, 3, 0}, {6, 4, 1}, {7, 3, 1}, {8, 4, 0}, {14, 2, 1}, {12, 3, 0}, {13, 2, 0}};
    for (const auto& c : cases)
    {
        std::string name = "Textures/F" + std::to_string(c.format) + ".tex";
        m_env.WriteData(name,
                        MakeTexFile(4, 2, c.format, std::vector<uint8_t>(4 * 2 * c.bytes, 0x55), c.flags));
        int32_t handle = T().Acquire(name);
        // Depth formats have no mipmap builder; the others take both paths.
        EXPECT_NE(handle, -1) << "format " << c.format;
        // Each successful acquire is released so the next case starts with an empty table. A
        // failed acquire has nothing to release.
        if (handle != -1) T().Release(handle);
    }
    // A GL error raised by any upload stays pending until it is read, so one check after the loop
    // covers every case.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureGl, DamagedTexFilesAreRefused)
{
    // 64 bytes, exactly 4 x 4 texels at 4 bytes each for format 6.
    std::vector<uint8_t> pixels(4 * 4 * 4, 0x7F);
    // Starts from a valid 4 x 4 layout and applies one edit, so each case breaks a single field.
    auto build = [&](auto edit)
    {
        STexLayout layout;
        layout.format = 6;
        layout.width = layout.height = 4;
        edit(layout);
        return BuildTex(layout, pixels.data(), pixels.size());
    };
    // Sizes for the cases: a dataSize of 60 is 4 bytes short of 64, and a width of 64 needs 64*4*4
    // = 1024 bytes against 64 supplied.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        // The pixels are read in place: a declared size below w x h x 4 would
        // let the upload read past the data.
        {"data size below the image",
         build([](STexLayout& l) { l.overrideDataSize = true, l.dataSize = 60; })},
        {"data size past the body",
         build([](STexLayout& l) { l.overrideDataSize = true, l.dataSize = 4096; })},
        {"larger image than data", build([](STexLayout& l) { l.width = 64; })},
        {"zero width", build([](STexLayout& l) { l.width = 0; })},
        {"huge height", build([](STexLayout& l) { l.height = 0x40000000; })},
        {"4-bit format", build([](STexLayout& l) { l.format = 1; })},
        {"palette format", build([](STexLayout& l) { l.format = 11; })},
        {"unknown format", build([](STexLayout& l) { l.format = 77; })},
        {"header only",
         [&]
         {
             // Keeps only the first 32 bytes of an otherwise valid file.
             std::vector<uint8_t> whole = build([](STexLayout&) {});
             whole.resize(32);
             return whole;
         }()},
        {"empty", {}},
    };
    for (const auto& [what, bytes] : cases)
    {
        // Every case overwrites the same name, so a refused load must leave no entry that would be
        // reused by the next case.
        m_env.WriteData("Textures/Bad.tex", bytes);
        EXPECT_EQ(T().Acquire("Textures/Bad.tex"), -1) << what;
        EXPECT_EQ(T().Find("Textures/Bad.tex"), -1) << what;
        // After each refusal the manager's own consistency check must still pass.
        EXPECT_TRUE(T().Validate()) << what;
    }
}

TEST_F(TextureGl, LooseImagesWinOverTexFiles)
{
    SImage tgaImage = MakeTestImage(4, 2, 4, 1);
    m_env.WriteData("Textures/A.tga", EncodeTga(tgaImage));
    // A.tex and A.tga share a stem, so the TGA has to be chosen. B has only its .tex file, so that
    // file is used.
    m_env.WriteData("Textures/A.tex", MakeSolidTex(8, 8, 1, 2, 3, 4));
    m_env.WriteData("Textures/B.tex", MakeSolidTex(8, 8, 1, 2, 3, 4));
    // A PNG under a BMP name: the content decides the decoder.
    SImage pngImage = MakeTestImage(4, 4, 3, 2);
    m_env.WriteData("Textures/C.bmp", EncodePng(pngImage));

    // All three are asked for by .tex names. C has only a .bmp file, so the loose image is found
    // through the stem.
    int32_t a = T().Acquire("Textures/A.tex"), b = T().Acquire("Textures/B.tex"),
            c = T().Acquire("Textures/C.tex");
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    ASSERT_NE(c, -1);
    // A width of 4 comes from the TGA and 8 would come from the .tex file, so this check shows
    // which one won.
    EXPECT_EQ(T().Get(a)->GetWidth(), 4u);
    EXPECT_EQ(T().Get(a)->GetFormat(), 8u) << "32-bit TGA pixels are B G R A";
    EXPECT_EQ(ReadBack(a), BottomFirstRGBA(tgaImage));
    EXPECT_EQ(T().Get(b)->GetWidth(), 8u);
    // Format 5 matches the three-channel PNG, as in the format table above.
    EXPECT_EQ(T().Get(c)->GetFormat(), 5u);
    EXPECT_EQ(ReadBack(c), BottomFirstRGBA(pngImage));
    // Without a settings file: mipmaps, trilinear minification, repeat.
    EXPECT_EQ(T().Get(a)->GetFlags(), 1u);
    EXPECT_EQ(Parameter(a, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(Parameter(a, GL_TEXTURE_WRAP_T), GL_REPEAT);
    for (int32_t h : {a, b, c})
        T().Release(h);
}

TEST_F(TextureGl, JpegAndGreyAlphaImagesUpload)
{
    // JPEG content under a PNG name, and grey with alpha, which painting
    // programs write for flat art.
    SImage colour = MakeTestImage(8, 8, 3, 3);
    // JPEG at quality 90 is lossy, so the source image cannot serve as the expected result.
    std::vector<uint8_t> jpeg = EncodeJpeg(colour, 90);
    m_env.WriteData("Textures/J.png", jpeg);
    SImage greyAlpha = MakeTestImage(4, 2, 2, 4); // sides of powers of two: mipmaps keep level 0 as is
    m_env.WriteData("Textures/G.png", EncodePng(greyAlpha));

    int32_t j = T().Acquire("Textures/J.tex"), g = T().Acquire("Textures/G.tex");
    ASSERT_NE(j, -1);
    ASSERT_NE(g, -1);
    EXPECT_EQ(T().Get(j)->GetFormat(), 5u);
    EXPECT_EQ(T().Get(j)->GetWidth(), 8u);
    SDecodedImage decoded;
    // The expected pixels come from decoding the same bytes with the engine's decoder rather than
    // from the source image.
    ASSERT_TRUE(DecodeImage(jpeg.data(), jpeg.size(), decoded));
    std::vector<uint8_t> expected;
    // The decoder yields three bytes per pixel here. Each gains an alpha of 255 to match the RGBA
    // readback.
    for (size_t i = 0; i < decoded.pixels.size(); i += 3)
        expected.insert(expected.end(),
                        {decoded.pixels[i], decoded.pixels[i + 1], decoded.pixels[i + 2], 255});
    EXPECT_EQ(ReadBack(j), expected);
    // Format 14 is the two-bytes-per-pixel entry in the format table above.
    EXPECT_EQ(T().Get(g)->GetFormat(), 14u);
    // Luminance reads back as red (green and blue 0), alpha as alpha.
    std::vector<uint8_t> greyExpected;
    // Flipped to bottom first like BottomFirstRGBA. That helper cannot be used because it would
    // copy grey into G and B and drop the alpha.
    for (uint32_t y = greyAlpha.height; y-- > 0;)
        for (uint32_t x = 0; x < greyAlpha.width; ++x)
        {
            const uint8_t* p = &greyAlpha.pixels[(size_t(y) * greyAlpha.width + x) * 2];
            greyExpected.insert(greyExpected.end(), {p[0], 0, 0, p[1]});
        }
    EXPECT_EQ(ReadBack(g), greyExpected);
    T().Release(j);
    T().Release(g);
}

TEST_F(TextureGl, SettingsFileChoosesMipmapsAndWrap)
{
    // Each case gives the contents of S.def, then the expected flags, wrap mode and minification
    // filter.
    const struct
    {
        const char* def;
        uint32_t flags;
        GLint wrap, minFilter;
    } cases[] = {
        {"*GENERATE_MIPMAPS 0\n*CLAMP 1\n", 0, GL_CLAMP_TO_EDGE, GL_LINEAR},
        {"*CLAMP 1\n", 1, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR},
        {"*GENERATE_MIPMAPS 0\n", 0, GL_REPEAT, GL_LINEAR},
        {"*GENERATE_MIPMAPS 7 *CLAMP 0", 1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR},
        {"{{{ *CLAMP", 1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR}, // malformed: defaults
        {"\xff\xfe\x00garbage", 1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR},
    };
    // One 4 x 4 RGBA image is reused for every settings case.
    m_env.WriteData("Textures/S.png", EncodePng(MakeTestImage(4, 4, 4)));
    for (const auto& c : cases)
    {
        // Only the settings change between cases. The release at the end of each pass makes the
        // next Acquire load again and reread S.def instead of sharing the old entry.
        m_env.WriteData("Textures/S.def", std::string(c.def));
        int32_t handle = T().Acquire("Textures/S.tex");
        ASSERT_NE(handle, -1) << c.def;
        EXPECT_EQ(T().Get(handle)->GetFlags(), c.flags) << c.def;
        EXPECT_EQ(Parameter(handle, GL_TEXTURE_WRAP_S), c.wrap) << c.def;
        EXPECT_EQ(Parameter(handle, GL_TEXTURE_MIN_FILTER), c.minFilter) << c.def;
        T().Release(handle);
    }
}

TEST_F(TextureGl, DamagedImagesFailTheirOwnLoad)
{
    std::vector<uint8_t> bmp = EncodeBmp(MakeTestImage(7, 5, 3));
    // The data offset pointing far outside the file (this one byte made the
    // image library read from wherever the offset pointed and crash).
    bmp[13] = 0x8A;
    m_env.WriteData("Textures/D.bmp", bmp);
    std::vector<uint8_t> huge = EncodeBmp(MakeTestImage(7, 4, 3));
    huge[22] = 0x04, huge[23] = 0xFF, huge[24] = 0xFF, huge[25] = 0xF7; // a height of 134 million rows
    m_env.WriteData("Textures/H.bmp", huge);
    std::vector<uint8_t> png = EncodePng(MakeTestImage(6, 6, 4));
    png[40] ^= 0x20; // inside the compressed data: the checksum no longer matches
    m_env.WriteData("Textures/P.png", png);
    std::vector<uint8_t> tga = EncodeTga(MakeTestImage(16, 16, 3));
    // A 16 x 16 RGB image needs 768 bytes of pixels, so cutting the file to 100 bytes leaves the
    // body short.
    tga.resize(100);
    m_env.WriteData("Textures/T.tga", tga);
    // No .tex file exists under these stems, so a -1 here comes from the damaged image's own load.
    // A failed load must also leave no entry behind.
    for (const char* name : {"Textures/D.tex", "Textures/H.tex", "Textures/P.tex", "Textures/T.tex"})
    {
        EXPECT_EQ(T().Acquire(name), -1) << name;
        EXPECT_EQ(T().Find(name), -1) << name;
    }
}

TEST_F(TextureGl, TargetsShareTheirNames)
{
    int32_t target = T().CreateRenderTarget("--- TARGET ---", 64, 32, 6, 0);
    ASSERT_NE(target, -1);
    // Names match regardless of case, so the second call returns the first target and only adds a
    // reference, as the count of 2 shows.
    EXPECT_EQ(T().CreateRenderTarget("--- target ---", 16, 16, 5, 12), target)
        << "size and format are not checked";
    EXPECT_EQ(T().Get(target)->GetRefCount(), 2);
    EXPECT_FALSE(T().Get(target)->HasSecondImage());
    // A render target reports flag value 4. A copy target sets bit 2 once its contents are valid.
    EXPECT_EQ(T().GetTextureFlags(target), 4u);
    uint32_t w = 0, h = 0;
    T().GetTextureSize(target, &w, &h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);

    // A last argument of 12 gives the target a second image, and 0 does not, as the checks on
    // HasSecondImage show.
    int32_t depth = T().CreateRenderTarget("with depth", 32, 32, 6, 12);
    ASSERT_NE(depth, -1);
    EXPECT_TRUE(T().Get(depth)->HasSecondImage());

    // Counting GL calls proves that the copy into a target without a second image returned before
    // touching GL.
    uint64_t before = GetGLCallCount();
    E().CopyBackBufferToSecondTexture(target, 0, 0, 16, 16, false);
    EXPECT_EQ(GetGLCallCount(), before) << "no second image: nothing to copy into";

    int32_t copy = T().CreateCopyTarget("copy", 32, 16, 5);
    ASSERT_NE(copy, -1);
    // Clearing to red at BeginFrame gives the back buffer a known colour, so the copied texture's
    // first texel must read R 255 and G 0.
    E().SetClearColor(MakeColor(1, 0, 0, 1));
    E().BeginFrame();
    E().CopyBackBufferToTexture(copy, 0, 0, 32, 16, false);
    EXPECT_EQ(T().GetTextureFlags(copy) & 2u, 2u) << "contents valid";
    std::vector<uint8_t> pixels = ReadBack(copy);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    // An unknown handle gives flags 0, and handle -1 gives a size of 0 x 0, instead of failing.
    EXPECT_EQ(T().GetTextureFlags(1234), 0u);
    T().GetTextureSize(-1, &w, &h);
    EXPECT_EQ(w + h, 0u);
    // Format 1 is refused for render targets as it was for .tex files, and a zero side is refused
    // for copy targets.
    EXPECT_EQ(T().CreateRenderTarget("bad format", 8, 8, 1, 0), -1);
    EXPECT_EQ(T().CreateCopyTarget("zero", 0, 8, 6), -1);
    E().EndFrame();
    // target is released twice to match its two creations. The manager must then still validate.
    for (int32_t handle : {target, target, depth, copy})
        T().Release(handle);
    EXPECT_TRUE(T().Validate());
}

TEST_F(TextureGl, WrapAndFilterSettersKeepTheActiveBinding)
{
    m_env.WriteData("Textures/W.tex", MakeSolidTex(4, 4, 1, 1, 1, 1));
    int32_t handle = T().Acquire("Textures/W.tex");
    int32_t other = T().CreateCopyTarget("other", 4, 4, 6);
    // Binding other to unit 0 lets the test check that the setters, which must bind the handle's
    // texture to change it, leave the previous binding in place.
    E().SetTexture(0, other);
    T().SetTextureWrap(handle, 2);
    T().SetTextureFilter(handle, 0, 0);
    // Handle 999 is not registered. The call must change nothing, including the binding.
    T().SetTextureWrap(999, 0);
    GLint bound = 0;
    // Unit 0 is selected explicitly so the binding query reads the unit where other was bound.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), T().Get(other)->GetGLTexture());
    // Wrap mode 2 reads back as mirrored repeat, and filter value 0 as nearest magnification.
    EXPECT_EQ(Parameter(handle, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
    EXPECT_EQ(Parameter(handle, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    E().EndFrame();
    T().Release(handle);
    T().Release(other);
}

TEST_F(TextureGl, AcquireFromFileReadsConsecutiveResources)
{
    std::vector<uint8_t> both = MakeSolidTex(2, 2, 10, 20, 30, 40);
    std::vector<uint8_t> second = MakeSolidTex(4, 1, 50, 60, 70, 80);
    // Two .tex files placed back to back in one file: a 2 x 2 texture followed by a 4 x 1 texture.
    both.insert(both.end(), second.begin(), second.end());
    m_env.WriteData("Fonts/Pages.bin", both);
    IFile* file = CFileSystem::Get()->OpenFile("Fonts/Pages.bin");
    ASSERT_NE(file, nullptr);
    int32_t first = T().AcquireFromFile("Fonts/Pages.fnt_0", file);
    // Each read starts where the previous texture ended, so this call gets the 4 x 1 texture.
    int32_t next = T().AcquireFromFile("Fonts/Pages.fnt_1", file);
    int32_t again = T().AcquireFromFile("Fonts/Pages.fnt_0", file); // registered: the file is not read
    // Both textures have been read by this point, so a third name finds nothing more in the file
    // and fails.
    int32_t beyond = T().AcquireFromFile("Fonts/Pages.fnt_2", file);
    CFileSystem::Get()->CloseFile(file);
    ASSERT_NE(first, -1);
    ASSERT_NE(next, -1);
    EXPECT_EQ(again, first);
    EXPECT_EQ(beyond, -1);
    EXPECT_EQ(T().Get(next)->GetWidth(), 4u);
    // The first byte is 50, the red of the second solid texture, which confirms the second
    // resource was read.
    EXPECT_EQ(ReadBack(next)[0], 50);
    // first is released twice, once for its acquire and once for the repeated acquire that
    // returned the same handle.
    for (int32_t h : {first, first, next})
        T().Release(h);
}
