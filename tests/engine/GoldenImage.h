#pragma once
// Golden-image comparison: a rendered frame against tests/golden/NAME.png,
// with a per-channel tolerance and a cap on the number of pixels allowed to
// differ beyond it (Mesa versions round differently in a few places).
//
// On a mismatch the actual frame and a diff image (differing pixels red over
// a dimmed copy) are written to golden-out/NAME-Actual.png and
// golden-out/NAME-Diff.png in the working directory (the build's test
// folder). Setting HALCYRA_UPDATE_GOLDEN=1 rewrites the golden file instead:
// regenerating goldens is a deliberate, reviewed act.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct SGoldenTolerance
{
    int channel = 3;                  // largest per-channel difference that still matches
    double differingFraction = 0.005; // share of pixels allowed beyond it
};

// rgba: width x height pixels, top row first.
::testing::AssertionResult MatchesGolden(const std::string& name, uint32_t width, uint32_t height,
                                         const std::vector<uint8_t>& rgba, SGoldenTolerance tolerance = {});
