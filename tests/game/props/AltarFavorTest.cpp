// Checkpoint altars: the heroine's checkpoint, hidden altars, reset.

#include "game/props/AltarFavor.h"
#include "tests/game/props/PropsTestSupport.h"

// The heroine fixture records each checkpoint it is given, so this checks the count and the point
// an altar hands over when activated.
TEST_F(CPropsTest, AltarSetsTheCheckpointTwoAboveItOnThePlayPlane)
{
    // "Altar" sits at (3,1) with a *POS depth of 4, yet the checkpoint checked below is (3,3,0): y
    // gains 2 and z is dropped to the play plane.
    LoadProps(EntityBlock("ALTARFAVOR", "Altar", 3, 1, "*POS { *X 3 *Y 1 *Z 4 }") +
              EntityBlock("ALTARFAVOR", "AltarFavorOculto2", -20, 0, ""));
    CAltarFavor* altar = Get<CAltarFavor>("Altar");
    ASSERT_NE(altar, nullptr);
    EXPECT_TRUE(altar->IsTouchable());
    EXPECT_FALSE(altar->IsActive());
    // The heroine decides when she has touched an altar; here she does so.
    dynamic_cast<ICheckpointAltar*>(altar)->SetActive(true);
    EXPECT_TRUE(altar->IsActive());
    EXPECT_EQ(Heroine()->checkpoints, 1);
    EXPECT_EQ(Heroine()->checkpoint.x, 3.0f);
    EXPECT_EQ(Heroine()->checkpoint.y, 3.0f);
    EXPECT_EQ(Heroine()->checkpoint.z, 0.0f);

    // This altar reports hidden while "Altar" does not; activating it directly still moves the
    // checkpoint, to (-20, 0 + 2).
    CAltarFavor* hidden = Get<CAltarFavor>("AltarFavorOculto2");
    EXPECT_TRUE(hidden->IsHidden());
    EXPECT_FALSE(altar->IsHidden());
    hidden->SetActive(true);
    EXPECT_EQ(Heroine()->checkpoint.x, -20.0f);
    EXPECT_EQ(Heroine()->checkpoint.y, 2.0f);

    altar->Reset();
    EXPECT_FALSE(altar->IsActive());
}

TEST_F(CPropsTest, AltarWithoutAHeroineLightsUpAlone)
{
    // A level made of only the entities block has no heroine, so activation must still light the
    // altar with nobody to receive a checkpoint.
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("ALTARFAVOR", "Altar", 3, 1) + "}\n"), 0);
    CAltarFavor* altar = Get<CAltarFavor>("Altar");
    altar->SetActive(true);
    EXPECT_TRUE(altar->IsActive());
}
