// What the sound-effect generator renders, read back from the samples: the
// pitch (sign changes per second) and the energy (RMS against the peak the
// recipe asks for) of each wave, a frequency sweep, and silence before a
// layer starts.

#include "tools/assetlib/audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace
{
constexpr uint32_t kRate = 22050;

SSfxRecipe OneTone(ESynthWave wave, float freq, float length, float start = 0.0f)
{
    SSfxRecipe recipe;
    recipe.rate = kRate;
    recipe.volume = 0.8f;
    SSfxLayer layer;
    layer.tone.wave = wave;
    layer.tone.freq = freq;
    layer.tone.attack = 0.005f;
    layer.tone.release = 0.05f;
    layer.start = start;
    layer.length = length;
    recipe.layers.push_back(layer);
    recipe.length = start + length + layer.tone.release; // what the reader fills in when left out
    return recipe;
}

// Sign changes per second over [from, to) seconds.
double Crossings(const std::vector<float>& s, double from, double to)
{
    const size_t a = size_t(from * kRate), b = size_t(to * kRate);
    int changes = 0;
    for (size_t i = a + 1; i < b && i < s.size(); ++i)
        changes += (s[i - 1] < 0) != (s[i] < 0);
    return changes / (to - from);
}

double Rms(const std::vector<float>& s, double from, double to)
{
    const size_t a = size_t(from * kRate), b = size_t(to * kRate);
    double sum = 0;
    for (size_t i = a; i < b && i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(b - a));
}
} // namespace

TEST(Synth, EachWaveHasItsPitchAndEnergy)
{
    // Every wave crosses zero twice a period; its RMS over whole periods is
    // its peak times the wave's form factor.
    const struct
    {
        ESynthWave wave;
        float freq;
        double rmsOverPeak;
    } cases[] = {
        {SYNTH_SINE, 440.0f, 1.0 / std::sqrt(2.0)},
        {SYNTH_SQUARE, 220.0f, 1.0},
        {SYNTH_SAW, 330.0f, 1.0 / std::sqrt(3.0)},
        {SYNTH_TRIANGLE, 880.0f, 1.0 / std::sqrt(3.0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wave);
        const std::vector<float> s = RenderSfx(OneTone(c.wave, c.freq, 0.5f));
        ASSERT_GE(s.size(), size_t(0.5 * kRate));
        float peak = 0;
        for (float v : s)
            peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 0.8f, 0.01f);
        // The held part, clear of attack and release.
        EXPECT_NEAR(Crossings(s, 0.1, 0.4), 2.0 * c.freq, 0.02 * 2.0 * c.freq);
        EXPECT_NEAR(Rms(s, 0.1, 0.4), 0.8 * c.rmsOverPeak, 0.03);
    }
}

TEST(Synth, SweepsEndAtTheirEndFrequencyAndLayersStartOnTime)
{
    SSfxRecipe recipe = OneTone(SYNTH_SINE, 880.0f, 0.4f, 0.1f);
    recipe.layers[0].freqEnd = 220.0f;
    const std::vector<float> s = RenderSfx(recipe);
    ASSERT_GE(s.size(), size_t(0.5 * kRate));
    EXPECT_EQ(Rms(s, 0.0, 0.099), 0.0) << "silent before the layer starts";
    EXPECT_GT(Rms(s, 0.12, 0.2), 0.3);
    const double early = Crossings(s, 0.11, 0.15), late = Crossings(s, 0.45, 0.49);
    EXPECT_GT(early, 2 * 700.0);
    EXPECT_LT(late, 2 * 300.0);
    EXPECT_GT(late, 2 * 200.0);
}
