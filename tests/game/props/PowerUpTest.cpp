// Power-ups: kinds and models, collection once, the rise, saved treasures,
// spawned ones and their removal.

#include "game/props/PowerUp.h"
#include "tests/game/props/PropsTestSupport.h"

namespace
{
class PowerUpTest : public CPropsTest
{
  protected:
    // What the heroine does with a pick-up she touches: she collects it.
    int CollectPass()
    {
        // Like the fixture's Touch pass but only for pick-ups and with tolerance 0.5; it counts
        // each OnTouchedByPlayer call, so a power-up still touchable during its rise would be
        // counted again.
        int collected = 0;
        for (CEntity* entity : m_world.GetActiveEntities())
        {
            if (!dynamic_cast<IPickUp*>(entity) || !entity->IsReady() || !entity->IsTouchable()) continue;
            SVector3 focus;
            Heroine()->GetFocusPoint(focus, nullptr);
            if (!entity->HitTest(focus, 0.5f)) continue;
            entity->OnTouchedByPlayer(Heroine());
            ++collected;
        }
        return collected;
    }
    void Restart()
    {
        SWorldEvent restart;
        restart.name = "CORVANE_RESTART";
        m_world.BroadcastEvent(restart);
    }
};
} // namespace

TEST_F(PowerUpTest, KindComesFromTheTypeOrTheName)
{
    // A POWERUP_TYPE key wins over the name (Tesoro2 with SALUD is health, Heart with TESORO is a
    // treasure), without the key the name decides, and an unrecognised type such as GOLD gives
    // KIND_NONE.
    LoadProps(EntityBlock("POWERUP", "Tesoro7", 1, 0, "*TESOROID 7") + EntityBlock("POWERUP", "Salud1", 2, 0, "") +
              EntityBlock("POWERUP", "Tesoro2", 3, 0, "*POWERUP_TYPE \"SALUD\"") +
              EntityBlock("POWERUP", "Heart", 4, 0, "*POWERUP_TYPE \"TESORO\" *TESOROID 25") +
              EntityBlock("POWERUP", "Nothing", 5, 0, "*POWERUP_TYPE \"GOLD\""));
    struct SCase
    {
        const char* name;
        int32_t kind;
    } const cases[] = {{"Tesoro7", IPickUp::KIND_TREASURE},
                       {"Salud1", IPickUp::KIND_HEALTH},
                       {"Tesoro2", IPickUp::KIND_HEALTH},
                       {"Heart", IPickUp::KIND_TREASURE},
                       {"Nothing", IPickUp::KIND_NONE}};
    for (const SCase& c : cases)
        EXPECT_EQ(Get<CPowerUp>(c.name)->GetKind(), c.kind) << c.name;
    EXPECT_EQ(Get<CPowerUp>("Tesoro7")->GetTreasureId(), 7);
    EXPECT_FALSE(Get<CPowerUp>("Tesoro7")->IsSpawned());
    EXPECT_FALSE(Get<CPowerUp>("Heart")->IsSilent()); // no bit stands for 25
}

TEST_F(PowerUpTest, SavedTreasuresAreSilentExceptNumber99)
{
    // Bit n stands for treasure n + 1: Tesoro3 reads bit 2 and is silent, Tesoro4 reads the clear
    // bit 3, and number 99 stays visible here.
    m_tables.mask = (1u << 2) | (1u << 8); // treasures 3 and 9 found
    LoadProps(EntityBlock("POWERUP", "Tesoro3", 1, 0, "*TESOROID 3") +
              EntityBlock("POWERUP", "Tesoro4", 2, 0, "*TESOROID 4") +
              EntityBlock("POWERUP", "Tesoro99", 3, 0, "*TESOROID 99") +
              EntityBlock("POWERUP", "Salud9", 4, 0, "*TESOROID 9"));
    EXPECT_TRUE(Get<CPowerUp>("Tesoro3")->IsSilent());
    EXPECT_FALSE(Get<CPowerUp>("Tesoro4")->IsSilent());
    EXPECT_FALSE(Get<CPowerUp>("Tesoro99")->IsSilent());
    EXPECT_FALSE(Get<CPowerUp>("Salud9")->IsSilent()); // hearts are no treasures
    // One given at run time knows at once.
    auto* spawned = dynamic_cast<CPowerUp*>(m_world.SpawnEntity(ENTITY_POWERUP));
    ASSERT_NE(spawned, nullptr);
    // A spawned one checks the mask once its id and kind are set: id 9 finds bit 8 set, id 10
    // finds bit 9 clear.
    spawned->SetTreasureId(9);
    spawned->SetKind(IPickUp::KIND_TREASURE);
    EXPECT_TRUE(spawned->IsSilent());
    spawned->SetTreasureId(10);
    spawned->SetKind(IPickUp::KIND_TREASURE);
    EXPECT_FALSE(spawned->IsSilent());
}

TEST_F(PowerUpTest, CollectedOnceThoughTheHeroineStaysOnItDuringTheRise)
{
    LoadProps(EntityBlock("POWERUP", "Tesoro1", 0, 0, "*TESOROID 1"));
    int collected = 0;
    // 90 steps of 1/60 s are 1.5 s, longer than the one-second rise.
    for (int i = 0; i < 90; ++i)
    {
        // She follows it up, so its hit test keeps holding her.
        PlaceHeroine(0, Get<CPowerUp>("Tesoro1")->GetPosition().y);
        // After the first touch one of CollectPass's checks fails on every pass, so the total
        // stays 1.
        collected += CollectPass();
        Step();
    }
    EXPECT_EQ(collected, 1);
    EXPECT_TRUE(Get<CPowerUp>("Tesoro1")->IsCollected());
}

TEST_F(PowerUpTest, RisesTwoUnitsGrowingAndFadingForOneSecondThenLeavesPlay)
{
    LoadProps(EntityBlock("POWERUP", "Tesoro1", 0, 0, "*TESOROID 1"));
    CPowerUp* power = Get<CPowerUp>("Tesoro1");
    // y0 is read after the float has moved it, so the rise is measured from that height.
    Step(20); // it floats and spins before anyone comes
    const float y0 = power->GetPosition().y;
    power->OnTouchedByPlayer(Heroine());
    // This is half of the 60-step rise: half of the 2 units, and the scale half way from 1 to 3,
    // which is 2.
    Step(30);
    EXPECT_NEAR(power->GetPosition().y, y0 + 1.0f, 0.01f);
    EXPECT_NEAR(power->GetScale().x, 2.0f, 0.01f);
    EXPECT_EQ(power->GetState(), ENTITY_STATE_READY);
    Step(29);
    EXPECT_EQ(power->GetState(), ENTITY_STATE_READY);
    // 59 steps after the touch it is still READY; at 61 it is DISABLED at the full height and
    // scale.
    Step(2);
    EXPECT_EQ(power->GetState(), ENTITY_STATE_DISABLED);
    EXPECT_NEAR(power->GetPosition().y, y0 + 2.0f, 0.01f);
    EXPECT_NEAR(power->GetScale().y, 3.0f, 0.01f);
    EXPECT_EQ(m_world.FindEntity("Tesoro1", false), power); // disabled props stay
    // Reset clears every part of the collection checked here: state, touchability, collected flag
    // and scale.
    power->Reset();
    EXPECT_EQ(power->GetState(), ENTITY_STATE_READY);
    EXPECT_TRUE(power->IsTouchable());
    EXPECT_FALSE(power->IsCollected());
    EXPECT_EQ(power->GetScale().x, 1.0f);
}

TEST_F(PowerUpTest, SpinsAFullTurnEveryOneAndAHalfSeconds)
{
    LoadProps(EntityBlock("POWERUP", "Tesoro1", 0, 0, "*TESOROID 1"));
    CPowerUp* power = Get<CPowerUp>("Tesoro1");
    // A rotation quaternion's w is the cosine of half the angle: half a turn gives cos 90° = 0, a
    // full turn gives cos 180° = -1, hence the fabs.
    Step(45); // three quarters of a second: half a turn
    EXPECT_NEAR(std::fabs(power->GetRotation().w), 0.0f, 0.02f);
    Step(45);
    EXPECT_NEAR(std::fabs(power->GetRotation().w), 1.0f, 0.02f);
}

TEST_F(PowerUpTest, SpawnedOnesAreDeletedAfterTheRiseAndOnRestart)
{
    LoadProps("");
    auto* first = dynamic_cast<CPowerUp*>(m_world.SpawnEntity(ENTITY_POWERUP));
    ASSERT_NE(first, nullptr);
    first->SetTreasureId(5);
    first->SetKind(IPickUp::KIND_TREASURE);
    EXPECT_TRUE(first->IsSpawned());
    const int32_t firstId = first->GetId();
    first->OnTouchedByPlayer(Heroine());
    Step(61);
    EXPECT_EQ(m_world.FindEntityById(firstId), nullptr);

    // Many of them leaving during one broadcast: every receiver still hears it
    // and they go at the end of the next step.
    for (int i = 0; i < 12; ++i)
        ASSERT_NE(m_world.SpawnEntity(ENTITY_POWERUP), nullptr);
    const size_t before = m_world.GetEntities().size();
    m_broadcasts.clear();
    // The 12 spawned ones leave on the restart, but the entity count only drops by 12 after the
    // next Step.
    Restart();
    EXPECT_EQ(m_broadcasts.size(), 1u); // receivers behind them still hear it
    EXPECT_EQ(m_world.GetEntities().size(), before);
    Step();
    EXPECT_EQ(m_world.GetEntities().size(), before - 12);
}

TEST_F(PowerUpTest, LevelPowerUpsStayCollectedOverARestart)
{
    LoadProps(EntityBlock("POWERUP", "Tesoro1", 0, 0, "*TESOROID 1"));
    // Same touch and 61 steps as the spawned case, but a level power-up stays in the world and the
    // restart keeps it DISABLED.
    Get<CPowerUp>("Tesoro1")->OnTouchedByPlayer(Heroine());
    Step(61);
    Restart();
    Step();
    ASSERT_NE(Get<CPowerUp>("Tesoro1"), nullptr);
    EXPECT_EQ(Get<CPowerUp>("Tesoro1")->GetState(), ENTITY_STATE_DISABLED);
}
