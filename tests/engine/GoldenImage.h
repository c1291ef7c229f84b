#pragma once
// Golden-image comparison: a rendered frame against tests/golden/NAME.png.
//
// Three rules, each aimed at a way a broken frame can hide among rounding
// noise (Mesa versions round differently in a few places, always along
// edges, one or two pixels wide):
// - a cap on the share of pixels that differ beyond a per-channel tolerance;
// - no compact patch: any square of `block` x `block` pixels that all differ
//   beyond the tolerance fails, however few pixels that is overall (a lost
//   head, a missing accent);
// - no uniform shift: the mean signed difference of any channel over the
//   whole frame must stay within `meanShift` (a frame one step brighter
//   everywhere stays inside the per-pixel tolerance).
//
// On a mismatch the actual frame and a diff image (differing pixels red over
// a dimmed copy) are written to golden-out/NAME-Actual.png and
// golden-out/NAME-Diff.png in the working directory (the build's test
// folder). Setting HALCYRA_UPDATE_GOLDEN=1 rewrites the golden file instead
// and still fails the test, so an update run can never pass as a check; under
// CI (the CI variable set) the update is refused. Regenerating goldens is a
// deliberate, reviewed act.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct SGoldenTolerance
{
    int channel = 3;                  // largest per-channel difference that still matches
    double differingFraction = 0.005; // share of pixels allowed beyond it
    int block = 2;                    // side of the smallest square of differing pixels that fails (0: off)
    double meanShift = 1.0;           // largest mean signed difference of a channel over the frame
};

struct SGoldenComparison
{
    bool matches = false;
    std::string reason;           // why it does not match
    size_t differing = 0;         // pixels beyond the channel tolerance
    int worst = 0;                // largest channel difference
    int blockX = -1, blockY = -1; // top-left of the first failing square
    double meanShift[4] = {};     // mean of actual - expected per channel
    std::vector<uint8_t> diff;    // RGBA diff image, top row first
};

// Both frames: width x height RGBA pixels, top row first.
SGoldenComparison CompareGoldenFrames(uint32_t width, uint32_t height, const std::vector<uint8_t>& expected,
                                      const std::vector<uint8_t>& actual,
                                      const SGoldenTolerance& tolerance = {});

// Reads tests/golden/NAME.png as top-first RGBA; false when missing or not RGBA.
bool ReadGolden(const std::string& name, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba);

// rgba: width x height pixels, top row first.
::testing::AssertionResult MatchesGolden(const std::string& name, uint32_t width, uint32_t height,
                                         const std::vector<uint8_t>& rgba, SGoldenTolerance tolerance = {});
