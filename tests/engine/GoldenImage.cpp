#include "tests/engine/GoldenImage.h"

#include "engine/textures/ImageDecoder.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/ImageFiles.h"

#include <cstdlib>
#include <filesystem>

namespace
{
SImage MakeImage(uint32_t width, uint32_t height, std::vector<uint8_t> rgba)
{
    SImage image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.pixels = std::move(rgba);
    return image;
}

bool WriteImage(const std::string& path, const SImage& image)
{
    std::vector<uint8_t> png = EncodePng(image);
    WriteTestFile(path, png);
    return !png.empty();
}
} // namespace

::testing::AssertionResult MatchesGolden(const std::string& name, uint32_t width, uint32_t height,
                                         const std::vector<uint8_t>& rgba, SGoldenTolerance tolerance)
{
    const std::string golden = std::string(HALCYRA_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    if (rgba.size() != size_t(width) * height * 4)
        return ::testing::AssertionFailure() << "no frame to compare";
    const char* update = std::getenv("HALCYRA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
    {
        WriteImage(golden, MakeImage(width, height, rgba));
        return ::testing::AssertionSuccess() << "updated " << golden;
    }
    std::string bytes = ReadTestFile(golden);
    Engine::SDecodedImage expected;
    if (bytes.empty() ||
        !Engine::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), expected) ||
        expected.format != 6 || expected.width != width || expected.height != height)
        return ::testing::AssertionFailure() << golden << " is missing or not a " << width << "x" << height
                                             << " RGBA image (HALCYRA_UPDATE_GOLDEN=1 writes it)";
    // Decoded rows come bottom first; the frame is top first.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> diff(rgba.size());
    size_t differing = 0;
    int worst = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t* a = &rgba[y * row + x * 4];
            const uint8_t* e = &expected.pixels[(height - 1 - y) * row + x * 4];
            int largest = 0;
            for (int c = 0; c < 4; ++c)
                largest = std::max(largest, std::abs(int(a[c]) - int(e[c])));
            worst = std::max(worst, largest);
            uint8_t* d = &diff[y * row + x * 4];
            bool bad = largest > tolerance.channel;
            differing += bad;
            d[0] = bad ? 255 : uint8_t(a[0] / 4);
            d[1] = bad ? 0 : uint8_t(a[1] / 4);
            d[2] = bad ? 0 : uint8_t(a[2] / 4);
            d[3] = 255;
        }
    if (differing <= size_t(tolerance.differingFraction * width * height))
        return ::testing::AssertionSuccess();
    std::filesystem::create_directories("golden-out");
    const std::string actualPath = "golden-out/" + name + "-Actual.png";
    WriteImage(actualPath, MakeImage(width, height, rgba));
    WriteImage("golden-out/" + name + "-Diff.png", MakeImage(width, height, diff));
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ by more than "
                                         << tolerance.channel << " (largest difference " << worst
                                         << "); wrote " << std::filesystem::absolute(actualPath).string();
}
