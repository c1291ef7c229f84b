// What the sound-effect generator renders, read back from the samples: the
// pitch (sign changes per second) and the energy (RMS against the peak the
// recipe asks for) of each wave, a frequency sweep, and silence before a
// layer starts.

#include "tools/assetlib/audio/Synth.h"

#include "core/defblock/DefBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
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

namespace
{
// Energy of the signal at one frequency (Goertzel), over [from, to) seconds.
double Power(const std::vector<float>& s, double freq, double from, double to)
{
    const size_t a = size_t(from * kRate), b = size_t(to * kRate);
    const double w = 2.0 * 3.141592653589793 * freq / kRate, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = a; i < b && i < s.size(); ++i)
    {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(b - a);
}

// Energy of the harmonics of f0 that fall within [low, high] Hz.
double BandPower(const std::vector<float>& s, double f0, double low, double high)
{
    double sum = 0;
    for (double f = f0; f <= high; f += f0)
        if (f >= low) sum += Power(s, f, 0.1, 0.4);
    return sum;
}

SSfxRecipe Voice(int vowel, int vowelEnd = VOWEL_NONE)
{
    SSfxRecipe recipe = OneTone(SYNTH_VOICE, 200.0f, 0.5f);
    recipe.layers[0].tone.vowel = vowel;
    recipe.layers[0].tone.vowelEnd = vowelEnd;
    return recipe;
}
} // namespace

TEST(Synth, VoiceVowelsPutTheirEnergyWhereTheirFormantsAre)
{
    // "a" has its second formant low (about 1.6 kHz), "i" high (about
    // 2.8 kHz) over a low first one: the harmonics of a 200 Hz throat
    // follow the mouth.
    const std::vector<float> a = RenderSfx(Voice(VOWEL_A)), i = RenderSfx(Voice(VOWEL_I));
    auto high = [](const std::vector<float>& s)
    { return BandPower(s, 200, 2600, 3000) / BandPower(s, 200, 1400, 1800); };
    EXPECT_GT(high(i), 10 * high(a));
    EXPECT_GT(BandPower(a, 200, 1400, 1800), BandPower(a, 200, 2600, 3000));
    EXPECT_GT(BandPower(i, 200, 2600, 3000), BandPower(i, 200, 1400, 1800));
    // The open "a" has its first formant high, the closed "i" low.
    auto open = [](const std::vector<float>& s)
    { return BandPower(s, 200, 700, 1000) / BandPower(s, 200, 200, 400); };
    EXPECT_GT(open(a), 10 * open(i));
    // The pitch is the throat's, whatever the vowel: the fundamental carries
    // energy, a frequency between harmonics next to none.
    EXPECT_GT(Power(a, 200, 0.1, 0.4), 20 * Power(a, 300, 0.1, 0.4));
    // A glide from "a" to "i" ends where "i" is.
    const std::vector<float> glide = RenderSfx(Voice(VOWEL_A, VOWEL_I));
    const double early = Power(glide, 1600, 0.02, 0.1), late = Power(glide, 1600, 0.45, 0.5);
    EXPECT_GT(early, 3 * late);
}

TEST(Synth, ALoopFoldsItsTailOverItsStartWithoutASeam)
{
    // A 100 Hz sine repeats 50 times in the half-second loop; its fade in
    // and fade out cross over the joint, so the loop is the steady tone
    // everywhere, joint included.
    SSfxRecipe recipe = OneTone(SYNTH_SINE, 100.0f, 0.5f);
    recipe.layers[0].tone.attack = recipe.layers[0].tone.release = 0.1f;
    recipe.length = 0.5f;
    recipe.loop = true;
    const std::vector<float> loop = RenderSfx(recipe);
    ASSERT_EQ(loop.size(), size_t(0.5 * kRate));
    double worst = 0;
    for (size_t n = 0; n < loop.size(); ++n)
        worst =
            std::max(worst, std::fabs(loop[n] - 0.8 * std::sin(2 * 3.141592653589793 * 100.0 * n / kRate)));
    EXPECT_LT(worst, 0.01);
    // Without the fold the start is the bare fade in.
    recipe.loop = false;
    const std::vector<float> plain = RenderSfx(recipe);
    EXPECT_LT(Rms(plain, 0.0, 0.02), 0.5 * Rms(plain, 0.2, 0.3));
}

TEST(Synth, ACutOffGlideOpensTheNoise)
{
    SSfxRecipe recipe = OneTone(SYNTH_NOISE, 440.0f, 1.0f);
    recipe.layers[0].tone.lowpass = 200.0f;
    recipe.layers[0].tone.lowpassEnd = 6000.0f;
    const std::vector<float> s = RenderSfx(recipe);
    // The step-to-step change against the level: small for a dull sound,
    // large for a bright one.
    auto brightness = [&s](double from, double to)
    {
        double diff = 0, level = 0;
        for (size_t i = size_t(from * kRate) + 1; i < size_t(to * kRate); ++i)
        {
            diff += double(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
            level += double(s[i]) * s[i];
        }
        return diff / level;
    };
    EXPECT_GT(brightness(0.85, 1.0), 5 * brightness(0.02, 0.15));
}

TEST(Synth, VoiceAndLoopKeysAreChecked)
{
    const struct
    {
        const char* text;
        bool ok;
    } cases[] = {
        {"*LAYERS { { *WAVE \"voice\" *VOWEL \"o\" *VOWEL_END \"i\" *BREATH 0.5 *VIBRATO 1 } }", true},
        {"*LAYERS { { *WAVE \"voice\" *VOWEL \"y\" } }", false},
        {"*LAYERS { { *WAVE \"voice\" *VOWEL_END \"ae\" } }", false},
        {"*LAYERS { { *WAVE \"voice\" *BREATH 2 } }", false},
        {"*LAYERS { { *WAVE \"noise\" *TREMOLO 1.5 } }", false},
        {"*LOOP 1 *LENGTH 2 *LAYERS { { *WAVE \"noise\" *LENGTH 2 } }", true},
        {"*LOOP 1 *LAYERS { { *WAVE \"noise\" *LENGTH 2 } }", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CDefBlock block;
        const std::string text = c.text;
        ASSERT_TRUE(block.LoadFromMemory("recipe.txt", text.data(), text.size()));
        SSfxRecipe recipe;
        std::string error;
        EXPECT_EQ(ReadSfxRecipe(block, &recipe, &error), c.ok) << error;
        if (!c.ok)
        {
            EXPECT_FALSE(error.empty());
        }
    }
}
