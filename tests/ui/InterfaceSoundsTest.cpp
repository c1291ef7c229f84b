// The GUI's interface sounds: acquired with the manager, played once each as
// non-positioned one-shots, and given back when the manager goes.

#include "tests/audio/AudioTestSupport.h"
#include "ui/GUIManager.h"

#include "audio/AudioContext.h"
#include "audio/SoundFX.h"

namespace
{
using InterfaceSounds = CAudioTest;

TEST_F(InterfaceSounds, AcceptAndCancelPlayOnceTheHoverSoundNever)
{
    for (const char* name : {"Sounds/Aceptar.snd", "Sounds/Aceptar2.snd", "Sounds/Cancelar.snd",
                             "Sounds/Mouse_Over.snd"})
        m_audio->GetSoundFXManager()->Release(LoadSound(name, 22050, 2205));
    SettleStartFade();
    Audio::CAudioContext* context = m_audio->GetContext();
    ASSERT_NE(context, nullptr);
    {
        CGUIManager gui;
        ASSERT_TRUE(gui.Init());
        EXPECT_NE(m_audio->GetSoundFXManager()->Find("Sounds/Mouse_Over.snd"), -1) << "held, never played";
        size_t before = context->GetOneShotCount();
        gui.OnButtonHover();
        EXPECT_EQ(context->GetOneShotCount(), before);
        gui.PlayAcceptSound();
        gui.PlayAccept2Sound();
        gui.PlayCancelSound();
        EXPECT_EQ(context->GetOneShotCount(), before + 3);
    }
    // Only the playing one-shots still hold their sounds now.
    EXPECT_EQ(m_audio->GetSoundFXManager()->Find("Sounds/Mouse_Over.snd"), -1) << "given back with the manager";
}

TEST(InterfaceSoundsSilent, WithoutASoundDeviceNothingPlaysAndNothingBreaks)
{
    CGUIManager gui;
    ASSERT_TRUE(gui.Init());
    gui.PlayAcceptSound();
    gui.PlayCancelSound();
}
} // namespace
