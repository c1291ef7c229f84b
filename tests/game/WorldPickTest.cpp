// Picking entities under a screen point of the level camera.

#include "engine/scene/Camera.h"
#include "game/components/Component.h"
#include "tests/game/GameTestSupport.h"

#include <cstdlib>

namespace
{
class WorldPickTest : public CGameTest
{
  protected:
    void SetUp() override
    {
        // 10 units in front of the play plane, looking at it; the screen's
        // centre (400, 300) is the origin of the plane.
        m_camera.SetViewportSize(800, 600);
        m_camera.SetPosition(Math::V3(0, 0, -10));
        m_world.SetCamera(&m_camera);
    }
    Engine::CCamera m_camera{nullptr};
};
} // namespace

TEST_F(WorldPickTest, EachCursorModeTestsItsOwnWay)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Never", 0, 0, "*UNDER_CURSOR_DETECT 0") +
                        EntityBlock("DEFAULT", "Boxed", 0, 0, "*VOLUME { *X 1.0 *Y 1.0 *Z 1.0 }") + "}\n"),
              0);
    // The volume under the cursor, not the entity that never picks.
    CEntity* picked = m_world.PickEntity(COMPONENT_NONE, false, 400, 300);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->GetName(), "Boxed");
    // Off the box (and 200 pixels from anything): nothing.
    EXPECT_EQ(m_world.PickEntity(COMPONENT_NONE, false, 600, 300), nullptr);
    // A kind asked for that the entity lacks.
    EXPECT_EQ(m_world.PickEntity(COMPONENT_PHYSIC, false, 400, 300), nullptr);
}

TEST_F(WorldPickTest, NearPointScreenDistanceAndDisabled)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Far", 300, 300) + "}\n"), 0);
    CEntity* near = m_world.SpawnEntity(ENTITY_DEFAULT);
    near->SetPosition(Math::V3(1.2f, 0, 0), true);
    CEntity* screen = m_world.SpawnEntity(ENTITY_DEFAULT);
    screen->SetPosition(Math::V3(-2, 0, 5), true);
    // The default cursor mode (0) needs a volume or body: give the two their modes.
    near->SetCursorMode(CURSOR_NEAR_POINT);
    screen->SetCursorMode(1);
    // Screen centre: the origin, 1.2 from "near" (radius 1 + 0.5 reaches it).
    CEntity* picked = m_world.PickEntity(COMPONENT_NONE, false, 400, 300);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked, near);
    near->SetState(ENTITY_STATE_DISABLED);
    // Now "screen" (mode 1): within 50 pixels of its projection.
    int32_t px = 0, py = 0;
    ASSERT_TRUE(m_camera.WorldToPixel(screen->GetPosition(), px, py));
    EXPECT_EQ(m_world.PickEntity(COMPONENT_NONE, false, float(px + 30), float(py)), screen);
    EXPECT_EQ(m_world.PickEntity(COMPONENT_NONE, false, float(px + 60), float(py)), nullptr);
    EXPECT_EQ(m_world.PickEntity(COMPONENT_NONE, false, 900, 300), nullptr); // off the screen
}

TEST_F(WorldPickTest, WithoutVolumeOrBodyAPropIsPickedWhereItShowsUnlessSomethingIsHit)
{
    ASSERT_GT(LoadLevel("*ENTITIES {\n" + EntityBlock("DEFAULT", "Bare", 2, 0) +
                        EntityBlock("DEFAULT", "Boxed", 3.2f, 0, "*VOLUME { *X 2.0 *Y 1.0 *Z 1.0 }") + "}\n"),
              0);
    CEntity* bare = m_world.FindEntity("Bare", false);
    int32_t px = 0, py = 0;
    ASSERT_TRUE(m_camera.WorldToPixel(bare->GetPosition(), px, py));
    // On its own projection, away from the box: the bare prop.
    EXPECT_EQ(m_world.PickEntity(COMPONENT_NONE, false, float(px), float(py - 30)), bare);
    // Beyond its pick radius: nothing.
    EXPECT_EQ(m_world.PickEntity(COMPONENT_NONE, false, float(px), float(py - 80)), nullptr);
    // Over the box, which is also near the bare prop: the ray hit wins, even
    // though the bare prop comes first in the list.
    int32_t bx = 0, by = 0;
    ASSERT_TRUE(m_camera.WorldToPixel(Math::V3(2.3f, 0, 0), bx, by));
    ASSERT_LT(std::abs(bx - px), 50);
    CEntity* picked = m_world.PickEntity(COMPONENT_NONE, false, float(bx), float(by));
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->GetName(), "Boxed");
}
