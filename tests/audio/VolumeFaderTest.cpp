/*
 * Drives CVolumeFader directly: FadeTo sets a target and a time and moves a factor toward it at a
 * fixed rate on each Update, clamping at the target and calling an optional callback once with its
 * int argument. A fade with no time or no distance to cover finishes inside FadeTo itself. The
 * effective gain is the constructor's volume times the factor, and mute zeroes it without stopping
 * the fade. A callback may start the next fade on the same fader.
 */
#include "audio/VolumeFader.h"

#include <gtest/gtest.h>

#include <vector>

using Audio::CVolumeFader;

namespace
{
struct SCallLog
{
    std::vector<int> calls;
    // Matches the fader's callback signature; user carries the log, and each call appends the
    // argument so both the count and the value can be checked.
    static void Record(void* user, int argument) { static_cast<SCallLog*>(user)->calls.push_back(argument); }
};
} // namespace

TEST(VolumeFader, FadesWithNothingToDoFinishAtOnce)
{
    struct SCase
    {
        const char* what;
        float start, target, time, expectFactor;
    } cases[] = {
        {"time 0 jumps", 1.0f, 0.25f, 0.0f, 0.25f},
        {"tiny time jumps", 0.0f, 1.0f, 1e-6f, 1.0f},
        {"already there", 0.4f, 0.4f, 2.0f, 0.4f},
    };
    for (const SCase& c : cases)
    {
        CVolumeFader fader(0.5f);
        fader.SetFactor(c.start);
        SCallLog log;
        // The callback has to run synchronously inside FadeTo here, before any Update.
        fader.FadeTo(c.target, c.time, &SCallLog::Record, &log, 7);
        EXPECT_EQ(log.calls, std::vector<int>{7}) << c.what;
        EXPECT_FLOAT_EQ(fader.GetFactor(), c.expectFactor) << c.what;
        EXPECT_EQ(fader.GetState(), CVolumeFader::FADE_IDLE) << c.what;
        EXPECT_EQ(fader.GetRate(), 0.0f) << c.what;
        // A later Update must not fire the finished fade's callback a second time.
        fader.Update(1.0f);
        EXPECT_EQ(log.calls.size(), 1u) << c.what << ": the callback runs once";
    }
}

TEST(VolumeFader, FadeReachesItsTargetAndCallsBackOnce)
{
    CVolumeFader fader(0.8f);
    SCallLog log;
    // The factor starts at 1, so reaching 0 in 0.5 s gives a rate of -2 a second; after 0.25 s the
    // factor is 0.5 and the gain 0.8 times 0.5 is 0.4.
    fader.FadeTo(0.0f, 0.5f, &SCallLog::Record, &log, 3);
    EXPECT_EQ(fader.GetState(), CVolumeFader::FADE_FALLING);
    EXPECT_FLOAT_EQ(fader.GetRate(), -2.0f);
    fader.Update(0.25f);
    EXPECT_FLOAT_EQ(fader.GetFactor(), 0.5f);
    EXPECT_FLOAT_EQ(fader.GetEffectiveGain(), 0.4f);
    EXPECT_TRUE(log.calls.empty());
    fader.Update(0.3f); // overshoots: clamped to the target
    EXPECT_EQ(fader.GetFactor(), 0.0f);
    EXPECT_EQ(log.calls, std::vector<int>{3});
    fader.Update(0.3f);
    EXPECT_EQ(log.calls.size(), 1u);

    // No callback this time; rising from 0 to 1 in 0.2 s is 5 a second, so 0.1 s reaches 0.5.
    fader.FadeTo(1.0f, 0.2f);
    EXPECT_EQ(fader.GetState(), CVolumeFader::FADE_RISING);
    fader.Update(0.1f);
    EXPECT_FLOAT_EQ(fader.GetFactor(), 0.5f);
    fader.SetMute(true);
    EXPECT_EQ(fader.GetEffectiveGain(), 0.0f);
    fader.SetMute(false);
    // The fade kept running through the mute: the factor reaches 1 and the gain is the full 0.8.
    fader.Update(0.1f);
    EXPECT_FLOAT_EQ(fader.GetEffectiveGain(), 0.8f);
}

TEST(VolumeFader, ANewerFadeReplacesTheCallbackAndACallbackMayFadeAgain)
{
    CVolumeFader fader;
    SCallLog first, second;
    fader.FadeTo(0.0f, 1.0f, &SCallLog::Record, &first, 1);
    // The second FadeTo replaces the first callback; as the default factor is already 1 it fires
    // at once, and the first callback never fires.
    fader.FadeTo(1.0f, 1.0f, &SCallLog::Record, &second, 2); // already at 1: at once
    fader.Update(2.0f);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls, std::vector<int>{2});

    // A callback that starts the next fade on the same fader (a fade chain).
    struct SChain
    {
        CVolumeFader* fader;
        int ends = 0;
        static void Next(void* user, int)
        {
            SChain* chain = static_cast<SChain*>(user);
            // Three ends: the fade to 0 ends and starts one to 1, that ends and starts one to 0,
            // and the third end starts nothing, leaving factor 0 and the fader idle.
            if (++chain->ends < 3)
                chain->fader->FadeTo(chain->ends % 2 ? 1.0f : 0.0f, 0.1f, &SChain::Next, chain);
        }
    } chain{&fader};
    fader.FadeTo(0.0f, 0.1f, &SChain::Next, &chain);
    for (int i = 0; i < 10; ++i)
        fader.Update(0.1f);
    EXPECT_EQ(chain.ends, 3);
    EXPECT_EQ(fader.GetFactor(), 0.0f);
    EXPECT_EQ(fader.GetState(), CVolumeFader::FADE_IDLE);
}
