/*
 * Exercises CSoundEmitter through the audio context and manager: its distance curve, its position
 * relative to a moved and turned listener, Doppler pitch from motion over a time step, and how
 * emitters hold, lose, wait for and regain voices while their play position runs on virtually. The
 * fixture lets the base setup's start fade settle, then keeps the context pointer for the tests.
 * Each test loads a sound, creates emitters, drives m_audio->Update, and ends by releasing every
 * emitter and then its own reference to the sound, so the used voice count can be checked back at
 * zero.
 */
#include "audio/SoundEmitter.h"
#include "audio/AudioContext.h"
#include "audio/SoundFX.h"
#include "tests/audio/AudioTestSupport.h"

#include <cmath>

using namespace Audio;

namespace
{
class SoundEmitterTest : public CAudioTest
{
  protected:
    void SetUp() override
    {
        CAudioTest::SetUp();
        SettleStartFade();
        m_context = m_audio->GetContext();
    }
    // Taken from m_audio in SetUp and null before that, so it is only valid inside a test body.
    CAudioContext* m_context = nullptr;
};

// A quarter turn about Y.
const SQuat kQuarterTurnY{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
} // namespace

TEST_F(SoundEmitterTest, GainFollowsTheEmittersOwnCurve)
{
    // Distance as a fraction of the range against the expected gain: full gain out to a tenth of
    // the range, falling to zero at the range and staying zero beyond it.
    struct SCase
    {
        float fractionOfRange, gain;
    } cases[] = {{0.0f, 1.0f},  {0.05f, 1.0f}, {0.1f, 1.0f}, {0.3f, 1.0f / 3.0f}, {0.5f, 0.2f},
                 {0.75f, 0.1f}, {0.9f, 0.04f}, {1.0f, 0.0f}, {3.0f, 0.0f}};
    // The fractions are scaled to a range of 40, so 0.3 is tested at a distance of 12 and 3.0 well
    // past the range.
    for (const SCase& c : cases)
        EXPECT_NEAR(CSoundEmitter::Attenuate(c.fractionOfRange * 40.0f, 40.0f), c.gain, 1e-5f)
            << c.fractionOfRange;
    // Edge inputs: with a zero range any positive distance is silent, and a NaN distance also
    // gives zero rather than spreading NaN into the gain.
    EXPECT_EQ(CSoundEmitter::Attenuate(1.0f, 0.0f), 0.0f) << "a zero range is silent beyond the source";
    EXPECT_EQ(CSoundEmitter::Attenuate(NAN, 10.0f), 0.0f);

    // The same curve seen through a listener that is moved and turned.
    int32_t sound = LoadSound("Sounds/tone.snd", 22050, 22050);
    ASSERT_NE(sound, -1);
    // The second argument is the priority (the last test gives one emitter 2 so it can take a
    // voice); FLAG_LOOP keeps this one alive for every case below.
    CSoundEmitter* emitter = m_context->CreateEmitter(sound, 1, CAudioPlayer::FLAG_LOOP);
    ASSERT_NE(emitter, nullptr);
    m_context->SetListenerPosition({5.0f, 1.0f, -2.0f});
    m_context->SetListenerRotation(kQuarterTurnY);
    emitter->SetRange(20.0f);
    for (const SCase& c : cases)
    {
        // Straight above the listener, so turning about Y leaves the offset on Y alone and the
        // same table must hold through the 3D path with a range of 20.
        emitter->PlaceAt({5.0f, 1.0f + c.fractionOfRange * 20.0f, -2.0f});
        float gain = 1.0f, pitch = 1.0f;
        // A zero time step gives no velocity, so pitch stays at 1 and only the gain is under test.
        emitter->Compute3D(0.0f, gain, pitch);
        EXPECT_NEAR(gain, c.gain, 1e-5f) << c.fractionOfRange;
        EXPECT_FLOAT_EQ(pitch, 1.0f);
        EXPECT_NEAR(emitter->GetRelativePosition().y, c.fractionOfRange * 20.0f, 1e-4f);
    }
    // Along the listener's turned X axis: world -Z becomes listener X.
    emitter->PlaceAt({5.0f, 1.0f, -12.0f});
    float gain = 1.0f, pitch = 1.0f;
    emitter->Compute3D(0.0f, gain, pitch);
    EXPECT_NEAR(emitter->GetRelativePosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(emitter->GetRelativePosition().z, 0.0f, 1e-4f);

    // Audible it holds a voice, at its gain from the update that starts it;
    // at its range it gives the voice back.
    emitter->PlaceAt({5.0f, 7.0f, -2.0f});
    m_audio->SetSoundVolume(0.5f);
    m_audio->Update(0.01f);
    ASSERT_NE(emitter->GetVoice(), -1);
    EXPECT_NEAR(m_audio->GetVoiceGain(emitter->GetVoice()), 0.5f / 3.0f, 1e-5f);
    // 20 above is exactly the range, gain 0, so the update frees the voice while the emitter stays
    // in the playing state.
    emitter->PlaceAt({5.0f, 21.0f, -2.0f});
    m_audio->Update(0.01f);
    EXPECT_EQ(emitter->GetVoice(), -1);
    EXPECT_EQ(emitter->GetState(), CAudioPlayer::STATE_PLAYING) << "it goes on virtually";
    EXPECT_EQ(m_audio->GetUsedVoiceCount(), 0);
    // The emitter goes first, then the reference LoadSound gave the test.
    emitter->Release();
    m_audio->GetSoundFXManager()->Release(sound);
}

TEST_F(SoundEmitterTest, DopplerFollowsMotionUnlessTwoDimensional)
{
    int32_t sound = LoadSound("Sounds/tone.snd", 22050, 2205);
    CSoundEmitter* emitter = m_context->CreateEmitter(sound, 1, 0);
    ASSERT_NE(emitter, nullptr);
    emitter->SetRange(100.0f);

    // Emitter approaching at a tenth of the speed of sound.
    emitter->PlaceAt({10.0f, 0.0f, 0.0f});
    // PlaceAt sets where it was, SetPosition where it is now: 0.343 closer over the 0.01 s step is
    // 34.3 units a second, a tenth of 343.
    emitter->SetPosition({10.0f - 0.343f, 0.0f, 0.0f});
    float gain = 1.0f, pitch = 1.0f;
    emitter->Compute3D(0.01f, gain, pitch);
    EXPECT_NEAR(pitch, 343.0f / (343.0f - 34.3f), 1e-3f);

    // Listener approaching: its velocity comes from the context's update.
    m_context->SetListenerPosition({0.343f, 0.0f, 0.0f});
    m_audio->Update(0.01f);
    EXPECT_NEAR(m_context->GetListenerVelocity().x, 34.3f, 1e-3f);
    emitter->Compute3D(0.0f, gain, pitch);
    EXPECT_NEAR(pitch, (343.0f + 34.3f) / 343.0f, 1e-3f);

    // Emitter at the speed of sound: held finite.
    emitter->PlaceAt({10.0f, 0.0f, 0.0f});
    // 3.43 over 0.01 s is 343, the speed of sound, which would zero the denominator of 343 / (343
    // - v).
    emitter->SetPosition({10.0f - 3.43f, 0.0f, 0.0f});
    emitter->Compute3D(0.01f, gain, pitch);
    EXPECT_TRUE(std::isfinite(pitch));

    // A 2D sound ignores where the listener and the emitter are and how they move.
    CSoundEmitter* flat = m_context->CreateEmitter(sound, 1, CAudioPlayer::FLAG_2D);
    ASSERT_NE(flat, nullptr);
    flat->SetRange(1.0f);
    flat->PlaceAt({500.0f, 0.0f, 0.0f});
    flat->SetPosition({400.0f, 3.0f, 0.0f});
    m_context->SetListenerRotation(kQuarterTurnY);
    flat->Compute3D(0.01f, gain, pitch);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(pitch, 1.0f);
    EXPECT_EQ(Length(flat->GetRelativePosition()), 0.0f);

    emitter->Release();
    flat->Release();
    m_audio->GetSoundFXManager()->Release(sound);
}

TEST_F(SoundEmitterTest, AnInaudibleOneShotEndsAfterItsLengthAndIsRemoved)
{
    int32_t sound = LoadSound("Sounds/step.snd", 22050, 2205); // 0.1 s
    // Played far from the listener, so it never receives a voice and only its virtual clock ends
    // it.
    ASSERT_TRUE(m_context->PlaySound(sound, {100.0f, 0.0f, 0.0f}, 45.0f, 0.75f, 1.0f, 1, 0));
    // One reference is the test's from LoadSound, one the one-shot emitter's.
    EXPECT_EQ(m_audio->GetSoundFXManager()->Get(sound)->GetRefCount(), 2) << "the emitter holds the sound";
    // Dropping the test's reference leaves the emitter holding the last one, which the unload
    // check at the end relies on.
    m_audio->GetSoundFXManager()->Release(sound);
    EXPECT_EQ(m_context->GetOneShotCount(), 1u);
    // 220 frames per 0.01 s step: still inside after 10 steps (2200 <= 2205).
    for (int i = 0; i < 10; ++i)
    {
        m_audio->Update(0.01f);
        EXPECT_EQ(m_context->GetOneShotCount(), 1u) << i;
        EXPECT_EQ(m_audio->GetUsedVoiceCount(), 0);
    }
    // The 11th step brings the clock to 2420 frames, past 2205, so the one-shot is removed along
    // with its sound.
    m_audio->Update(0.01f);
    EXPECT_EQ(m_context->GetOneShotCount(), 0u);
    EXPECT_EQ(m_context->GetEmitterCount(), 0u);
    EXPECT_EQ(m_audio->GetSoundFXManager()->GetLoadedCount(), 0u) << "the sound went with its last emitter";
}

TEST_F(SoundEmitterTest, ALoopingSoundComesBackAtElapsedModuloLength)
{
    int32_t sound = LoadSound("Sounds/loop.snd", 8000, 8000); // one second
    CSoundEmitter* emitter = m_context->CreateEmitter(sound, 1, CAudioPlayer::FLAG_LOOP);
    ASSERT_NE(emitter, nullptr);
    emitter->SetRange(10.0f);
    // 50 away with a range of 10, so it plays virtually without a voice.
    emitter->PlaceAt({50.0f, 0.0f, 0.0f});
    emitter->SetPitch(0.5f); // the clock advances at the player's pitch
    // Each 0.5 s update at 8000 frames a second and pitch 0.5 advances 2000 frames; five give
    // 10000, which wraps to 2000 in an 8000-frame loop.
    for (int i = 0; i < 5; ++i)
        m_audio->Update(0.5f); // 5 x 2000 frames
    EXPECT_EQ(emitter->GetVoice(), -1);
    EXPECT_EQ(emitter->GetPlayPosition(), 10000u % 8000u);

    emitter->PlaceAt({0.5f, 0.0f, 0.0f});
    // A zero step is enough to hand over a voice once the emitter is within range.
    m_audio->Update(0.0f);
    ASSERT_NE(emitter->GetVoice(), -1);
    // The voice starts where the virtual clock got to (and the mixer has run
    // on a little since).
    uint32_t offset = m_audio->GetVoiceOffset(emitter->GetVoice());
    EXPECT_GE(offset, 2000u);
    EXPECT_LT(offset, 6000u);
    emitter->Release();
    EXPECT_EQ(m_audio->GetUsedVoiceCount(), 0);
    m_audio->GetSoundFXManager()->Release(sound);
}

TEST_F(SoundEmitterTest, TheTwentyFirstSoundWaitsAndAHigherPriorityTakesTheFirstVoice)
{
    int32_t sound = LoadSound("Sounds/loop.snd", 22050, 22050);
    std::vector<CSoundEmitter*> emitters;
    // One more emitter than there are voices; the 2D flag makes distance irrelevant so all compete
    // on priority alone.
    for (int i = 0; i < CAudioManager::kVoiceCount + 1; ++i)
        emitters.push_back(
            m_context->CreateEmitter(sound, 1, CAudioPlayer::FLAG_LOOP | CAudioPlayer::FLAG_2D));
    m_audio->Update(0.01f);
    // Voices go out in creation order, emitter i getting voice i.
    for (int i = 0; i < CAudioManager::kVoiceCount; ++i)
        EXPECT_EQ(emitters[i]->GetVoice(), i);
    CSoundEmitter* waiting = emitters.back();
    EXPECT_EQ(waiting->GetVoice(), -1);
    EXPECT_EQ(waiting->GetState(), CAudioPlayer::STATE_PLAYING);
    // One update of 0.01 s at 22050 frames a second is 220 frames, counted even without a voice.
    EXPECT_EQ(waiting->GetPlayPosition(), 220u) << "it plays on virtually";

    CSoundEmitter* important =
        m_context->CreateEmitter(sound, 2, CAudioPlayer::FLAG_LOOP | CAudioPlayer::FLAG_2D);
    emitters.push_back(important);
    m_audio->Update(0.01f);
    EXPECT_EQ(important->GetVoice(), 0);
    CSoundEmitter* victim = emitters[0];
    EXPECT_EQ(victim->GetVoice(), -1);
    EXPECT_EQ(victim->GetState(), CAudioPlayer::STATE_PLAYING);
    uint32_t before = victim->GetPlayPosition();
    m_audio->Update(0.01f);
    EXPECT_EQ(victim->GetVoice(), -1) << "equal priorities never take a voice";
    // The displaced emitter keeps advancing 220 frames an update, wrapping at the 22050-frame
    // length.
    EXPECT_EQ(victim->GetPlayPosition(), (before + 220u) % 22050u);

    // When a voice frees up, the first waiting player in update order gets it.
    emitters[5]->Release();
    emitters.erase(emitters.begin() + 5);
    m_audio->Update(0.01f);
    EXPECT_EQ(victim->GetVoice(), 5);
    for (CSoundEmitter* e : emitters)
        e->Release();
    EXPECT_EQ(m_audio->GetUsedVoiceCount(), 0);
    m_audio->GetSoundFXManager()->Release(sound);
}

TEST_F(SoundEmitterTest, FadingSoundsOutSuspendsThemAndFadingInResumes)
{
    int32_t sound = LoadSound("Sounds/loop.snd", 22050, 22050);
    CSoundEmitter* looping =
        m_context->CreateEmitter(sound, 1, CAudioPlayer::FLAG_LOOP | CAudioPlayer::FLAG_2D);
    // Set paused before any fade, which is how the fade-in below is shown to leave it alone.
    CSoundEmitter* paused = m_context->CreateEmitter(sound, 1, CAudioPlayer::FLAG_2D);
    paused->SetState(CAudioPlayer::STATE_PAUSED);
    m_audio->Update(0.01f);
    ASSERT_NE(looping->GetVoice(), -1);

    m_audio->FadeOutSounds(0.25f);
    // Half of the 0.25 s fade-out gives the sound category gain 0.5.
    m_audio->Update(0.125f);
    EXPECT_NEAR(m_audio->GetCategoryGain(AUDIO_CATEGORY_SOUND), 0.5f, 1e-5f);
    EXPECT_EQ(looping->GetState(), CAudioPlayer::STATE_PLAYING);
    m_audio->Update(0.125f);
    EXPECT_EQ(looping->GetState(), CAudioPlayer::STATE_PAUSED);
    EXPECT_EQ(looping->GetVoice(), -1) << "a paused player holds no voice";
    uint32_t position = looping->GetPlayPosition();
    m_audio->Update(0.5f);
    EXPECT_EQ(looping->GetPlayPosition(), position) << "suspended players do not advance";

    // Playing is restored by the call itself, before any update; the voice comes back on the next
    // update.
    m_audio->FadeInSounds(0.25f);
    EXPECT_EQ(looping->GetState(), CAudioPlayer::STATE_PLAYING);
    EXPECT_EQ(paused->GetState(), CAudioPlayer::STATE_PAUSED) << "it was paused before: it stays paused";
    m_audio->Update(0.25f);
    EXPECT_NE(looping->GetVoice(), -1);

    // A player's own fade with an end state.
    looping->FadeTo(0.0f, 0.1f, CAudioPlayer::STATE_STOPPED);
    m_audio->Update(0.05f);
    EXPECT_EQ(looping->GetState(), CAudioPlayer::STATE_PLAYING);
    m_audio->Update(0.05f);
    EXPECT_EQ(looping->GetState(), CAudioPlayer::STATE_STOPPED);
    EXPECT_EQ(looping->GetPlayPosition(), 0u) << "stopping rewinds";
    EXPECT_EQ(m_audio->GetUsedVoiceCount(), 0);
    looping->Release();
    paused->Release();
    m_audio->GetSoundFXManager()->Release(sound);
}
