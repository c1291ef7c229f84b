/*
 * Compares a rendered RGBA frame with a PNG kept in the source tree and reports the first rule it
 * breaks. CompareGoldenFrames measures everything in one top-to-bottom pass over both frames.
 * ReadGolden loads the stored image and flips it to top-first rows. MatchesGolden joins them for
 * gtest: it handles the update switch and, on a mismatch, writes the actual and diff images.
 */
#include "tests/engine/GoldenImage.h"

#include "engine/textures/ImageDecoder.h"
#include "tests/support/TestSupport.h"
#include "tools/assetlib/ImageFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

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

std::string GoldenPath(const std::string& name)
{
    // Goldens live in the source tree, so an update rewrites the checked-in file, not a copy in
    // the build folder.
    return std::string(HALCYRA_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

bool EnvIs(const char* name, const char* value)
{
    // With a null value the variable only has to be set and non-empty. Otherwise it must equal
    // value exactly, so HALCYRA_UPDATE_GOLDEN=true does not switch updates on.
    const char* set = std::getenv(name);
    return set && (value ? std::string(set) == value : *set != '\0');
}
} // namespace

SGoldenComparison CompareGoldenFrames(uint32_t width, uint32_t height, const std::vector<uint8_t>& expected,
                                      const std::vector<uint8_t>& actual, const SGoldenTolerance& tolerance)
{
    SGoldenComparison result;
    const size_t pixels = size_t(width) * height;
    if (pixels == 0 || expected.size() != pixels * 4 || actual.size() != pixels * 4)
    {
        result.reason = "frames of different or empty sizes";
        return result;
    }
    result.diff.resize(pixels * 4);
    // Per pixel: does it differ beyond the tolerance; per column, how many
    // differing pixels run down to this row (for the square search).
    std::vector<int> run(width, 0);
    long long sums[4] = {};
    for (uint32_t y = 0; y < height; ++y)
    {
        int across = 0; // columns in a row whose run is at least `block`
        for (uint32_t x = 0; x < width; ++x)
        {
            const size_t at = (size_t(y) * width + x) * 4;
            const uint8_t* a = &actual[at];
            const uint8_t* e = &expected[at];
            int largest = 0;
            for (int c = 0; c < 4; ++c)
            {
                sums[c] += int(a[c]) - int(e[c]);
                largest = std::max(largest, std::abs(int(a[c]) - int(e[c])));
            }
            result.worst = std::max(result.worst, largest);
            // A pixel differs when its worst channel, alpha included, is beyond the tolerance.
            // With channel 3, a pixel off by 3 in every channel still counts as matching.
            const bool bad = largest > tolerance.channel;
            result.differing += bad;
            uint8_t* d = &result.diff[at];
            // Differing pixels become opaque red; the others keep the actual colour at a quarter
            // of its brightness.
            d[0] = bad ? 255 : uint8_t(a[0] / 4);
            d[1] = bad ? 0 : uint8_t(a[1] / 4);
            d[2] = bad ? 0 : uint8_t(a[2] / 4);
            d[3] = 255;
            // run[x] counts the differing pixels in column x that run down to this row. across
            // counts the adjacent columns in this row whose run reaches block, so when across
            // reaches block a full square ends at (x, y). For example, with block 2 and differing
            // pixels (5,7), (6,7), (5,8) and (6,8): at row 8 both runs are 2, across reaches 2 at
            // x = 6, and the top-left is (5, 7).
            run[x] = bad ? run[x] + 1 : 0;
            across = tolerance.block > 0 && run[x] >= tolerance.block ? across + 1 : 0;
            // Only the first square found is kept, that is the first by its bottom-right corner in
            // row-major order.
            if (tolerance.block > 0 && across >= tolerance.block && result.blockX < 0)
            {
                result.blockX = int(x) - tolerance.block + 1;
                result.blockY = int(y) - tolerance.block + 1;
            }
        }
    }
    for (int c = 0; c < 4; ++c)
        result.meanShift[c] = double(sums[c]) / double(pixels);

    std::ostringstream why;
    // The allowance is truncated: 0.005 of a 64x64 frame is 20.48, so 20 differing pixels pass and
    // 21 fail. Only one reason is given, tried in order: the share rule, then the patch, then the
    // first channel whose mean shift is too large.
    if (result.differing > size_t(tolerance.differingFraction * double(pixels)))
        why << result.differing << " pixels differ by more than " << tolerance.channel
            << " (largest difference " << result.worst << ")";
    else if (result.blockX >= 0)
        why << "a " << tolerance.block << "x" << tolerance.block << " patch at (" << result.blockX << ", "
            << result.blockY << ") differs by more than " << tolerance.channel;
    else
        for (int c = 0; c < 4; ++c)
            if (std::fabs(result.meanShift[c]) > tolerance.meanShift)
            {
                why << "channel " << c << " is shifted by " << result.meanShift[c] << " on average";
                break;
            }
    result.reason = why.str();
    result.matches = result.reason.empty();
    return result;
}

bool ReadGolden(const std::string& name, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba)
{
    std::string bytes = ReadTestFile(GoldenPath(name));
    Engine::SDecodedImage decoded;
    // A file that fails to decode, decodes to any other format or has a zero side is treated as
    // missing.
    if (bytes.empty() ||
        !Engine::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), decoded) ||
        decoded.format != 6 || decoded.width == 0 || decoded.height == 0)
        return false;
    width = decoded.width;
    height = decoded.height;
    // Decoded rows come bottom first; frames are top first.
    const size_t row = size_t(width) * 4;
    rgba.resize(row * height);
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(&decoded.pixels[(height - 1 - y) * row], row, &rgba[y * row]);
    return true;
}

::testing::AssertionResult MatchesGolden(const std::string& name, uint32_t width, uint32_t height,
                                         const std::vector<uint8_t>& rgba, SGoldenTolerance tolerance)
{
    const std::string golden = GoldenPath(name);
    // The size check comes before the update branch, so a wrong-sized frame is neither compared
    // nor written as a golden.
    if (rgba.size() != size_t(width) * height * 4)
        return ::testing::AssertionFailure() << "no frame to compare";
    if (EnvIs("HALCYRA_UPDATE_GOLDEN", "1"))
    {
        // An update is never a pass: a check run with the switch left on
        // would otherwise bless whatever it rendered.
        if (EnvIs("CI", nullptr))
            return ::testing::AssertionFailure()
                   << "HALCYRA_UPDATE_GOLDEN is refused under CI; " << golden << " left as it is";
        // Reached only when CI is unset or empty, so only such runs rewrite the stored file.
        if (!WriteImage(golden, MakeImage(width, height, rgba)))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionFailure()
               << "updated " << golden << "; look at it, then run again without HALCYRA_UPDATE_GOLDEN";
    }
    uint32_t goldenWidth = 0, goldenHeight = 0;
    std::vector<uint8_t> expected;
    // A golden of another size counts as missing, and the message says how to create it.
    if (!ReadGolden(name, goldenWidth, goldenHeight, expected) || goldenWidth != width ||
        goldenHeight != height)
        return ::testing::AssertionFailure() << golden << " is missing or not a " << width << "x" << height
                                             << " RGBA image (HALCYRA_UPDATE_GOLDEN=1 writes it)";
    SGoldenComparison compared = CompareGoldenFrames(width, height, expected, rgba, tolerance);
    if (compared.matches) return ::testing::AssertionSuccess();
    // golden-out is created under the working directory only when the frames differ.
    std::filesystem::create_directories("golden-out");
    const std::string actualPath = "golden-out/" + name + "-Actual.png";
    WriteImage(actualPath, MakeImage(width, height, rgba));
    WriteImage("golden-out/" + name + "-Diff.png", MakeImage(width, height, std::move(compared.diff)));
    return ::testing::AssertionFailure()
           << name << ": " << compared.reason << "; wrote " << std::filesystem::absolute(actualPath).string();
}
