// The world's per-frame drawing pass: watched entities' text, statistics and
// the physics lines, each behind its flag.

#include "engine/scene/IDbgDraw.h"
#include "tests/game/GameTestSupport.h"

namespace
{
class CRecordingDraw final : public Engine::IDbgDraw
{
  public:
    void DrawLine2D(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawLine3D(SVector3, SVector3, const Engine::SColor&) override { ++lines; }
    void DrawRect(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawRectAlpha(SVector3, SVector3, const Engine::SColor&) override {}
    void DrawText(SVector3 position, float, const Engine::SColor&, bool, const char* text) override
    {
        texts.push_back(text);
        positions.push_back(position);
    }
    void DrawSphere(SVector3, float, const Engine::SColor&) override { ++spheres; }
    float GetVirtualViewportWidth() override { return 800; }
    float GetViewportWidth() override { return 800; }
    float GetViewportHeight() override { return 600; }

    int lines = 0, spheres = 0;
    std::vector<std::string> texts;
    std::vector<SVector3> positions;
};

class WorldDebugTest : public CGameTest
{
  protected:
    WorldDebugTest()
    {
        SWorldServices services;
        services.dbgDraw = &m_draw;
        m_world.Init(services);
    }
    CRecordingDraw m_draw;
};
} // namespace

TEST_F(WorldDebugTest, EachFlagDrawsItsPartOnly)
{
    // The level holds one level volume scaled 2 on each axis and two entities, of which only A has
    // a world group, 3; B stands at x 1 so its watched text can be checked below.
    ASSERT_GT(LoadLevel("*VOLUMES { { *SCALE { *X 2.0 *Y 2.0 *Z 2.0 } } }\n*ENTITIES {\n" +
                        EntityBlock("DEFAULT", "A", 0, 0, "*WORLD_GROUP 3") + EntityBlock("DEFAULT", "B", 1, 0) + "}\n"),
              0);
    // With no flag set the pass draws neither lines nor text, which is also why the later text
    // comparison sees only the statistics pass.
    m_world.DebugDraw();
    EXPECT_EQ(m_draw.lines, 0);
    EXPECT_TRUE(m_draw.texts.empty());

    m_world.SetDebugFlag(CWorld::DEBUG_PHYSICS, true);
    m_world.DebugDraw();
    // The counters are never reset, so this counts only the physics pass; a box has 12 edges,
    // hence the lower bound.
    EXPECT_GE(m_draw.lines, 12); // at least the box's edges
    m_world.SetDebugFlag(CWorld::DEBUG_PHYSICS, false);

    m_world.SetDebugFlag(CWorld::DEBUG_STATISTICS, true);
    m_world.DebugDraw();
    // The text list still holds only what this pass drew: one summary of entity and active counts,
    // then one line for A, the entity with a world group; B, without one, adds none.
    EXPECT_EQ(m_draw.texts, (std::vector<std::string>{"NUM ENTITIES: 2\nNUM ACTIVE: 2", "WG_ID: 3 - A"}));
    m_world.SetDebugFlag(CWorld::DEBUG_STATISTICS, false);
    // An unknown flag index is dropped, so reading it back still gives false.
    m_world.SetDebugFlag(99, true); // no such flag: ignored
    EXPECT_FALSE(m_world.GetDebugFlag(99));

    // Cleared so that the watched entity's text is the only entry this pass can add.
    m_draw.texts.clear();
    m_world.WatchEntity(m_world.FindEntity("B", false)->GetId());
    m_world.DebugDraw();
    ASSERT_EQ(m_draw.texts.size(), 1u);
    // B was loaded second, so its id is 2; the position is written with two decimals.
    EXPECT_NE(m_draw.texts[0].find("Name: B ID: 2 Pos: 1.00 0.00 0.00"), std::string::npos);
    EXPECT_FLOAT_EQ(m_draw.positions[0].x, 20.0f);
}
