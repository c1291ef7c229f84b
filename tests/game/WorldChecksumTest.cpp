// The replay checksum of a world: equal for equal states, and moved by any
// entity's position, rotation or state.

#include "game/world/WorldChecksum.h"
#include "tests/game/GameTestSupport.h"

#include <functional>

namespace
{
const std::string kLevel = "*ENTITIES\n{\n" + EntityBlock("DEFAULT", "A", 1.0f, 2.0f) +
                           EntityBlock("DEFAULT", "B", -3.0f, 0.5f) + "}\n";

class WorldChecksumTest : public CGameTest
{
};
} // namespace

TEST_F(WorldChecksumTest, FollowsEveryEntitysPlaceRotationAndState)
{
    ASSERT_GT(LoadLevel(kLevel), 0);
    CWorld other{&m_factory};
    other.Init(SWorldServices());
    ASSERT_GT(LoadWorld(other, kLevel), 0);
    const uint64_t start = HashWorldState(m_world);
    CEntity* b = m_world.FindEntity("B", false);
    ASSERT_NE(b, nullptr);
    // The same level loaded twice hashes alike despite its own entity ids.
    EXPECT_EQ(HashWorldState(other), start);
    other.RemoveEntity(other.FindEntity("A", false));
    EXPECT_NE(HashWorldState(other), start);

    struct SChange
    {
        const char* what;
        std::function<void()> apply;
    };
    const SVector3 place = b->GetPosition();
    const SQuat turn = b->GetRotation();
    const SChange changes[] = {
        {"position", [&] { b->SetPosition(Math::V3(place.x + 0.001f, place.y, place.z), true); }},
        {"rotation", [&] { b->SetRotation(SQuat{0.0f, 0.0f, 1.0f, 0.0f}, true); }},
        {"state", [&] { b->SetState(ENTITY_STATE_DISABLED); }},
    };
    for (const SChange& change : changes)
    {
        change.apply();
        EXPECT_NE(HashWorldState(m_world), start) << change.what;
        b->SetPosition(place, true);
        b->SetRotation(turn, true);
        b->SetState(ENTITY_STATE_READY);
        EXPECT_EQ(HashWorldState(m_world), start) << change.what;
    }
}
