// A scene takes the heroine's body out of the physics world and puts it back
// where she stands; a level without a heroine, or a heroine without a body,
// leaves both operations quiet.

#include "sequences/Sequence.h"

#include "game/components/Component.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityFactory.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string>* g_bodyLog = nullptr;

// Stands in for the physics component: logs what the scene asks of it.
class CBodyProbe final : public IComponent
{
  public:
    explicit CBodyProbe(CEntity* owner) : IComponent(owner) {}
    int32_t GetKind() const override { return COMPONENT_PHYSIC; }
    void Activate() override { Note("activate"); }
    void Deactivate() override { Note("deactivate"); }
    void OnEntityMoved() override { Note("moved"); }

  private:
    void Note(const char* what)
    {
        if (g_bodyLog) g_bodyLog->push_back(m_owner->GetName() + " " + what);
    }
};

IComponent* MakeBodyProbe(CEntity* owner)
{
    return new CBodyProbe(owner);
}

// The heroine's own class insists on her real body; a plain entity of her
// type lets the probe stand in for it.
class CStandInHeroine final : public CEntity
{
  public:
    int32_t GetType() const override { return ENTITY_CORVANE; }
};

class CBodyScene final : public CSequence
{
  public:
    using CSequence::CSequence;
    void Detach() { DetachPlayerBody(); }
    void Attach() { AttachPlayerBody(); }
};

std::string Entity(const char* type, const char* name, const char* extra)
{
    return std::string("{ *TYPE ") + type + " *NAME \"" + name + "\" *POS { *X 1.0 *Y 2.0 *Z 0.0 } " + extra +
           " }\n";
}

bool Load(CWorld& world, const std::string& entities)
{
    if (!world.LoadFromMemory("Levels/E1/Scene.txt", "*ENTITIES {\n" + entities + "}\n")) return false;
    for (int steps = 0; world.IsLoading() && steps < 1000; ++steps)
        world.LoadStep();
    return !world.IsLoading();
}
} // namespace

TEST(SequenceBody, DetachAndAttachWorkOnTheHeroinesBodyOnly)
{
    struct SCase
    {
        const char* what;
        std::string entities;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {"heroine with a body",
         Entity("CORVANE", "Corvane", "*PHYSIC { }") + Entity("DEFAULT", "Crate", "*PHYSIC { }"),
         {"Corvane deactivate", "Corvane moved", "Corvane activate"}},
        {"heroine without a body",
         Entity("CORVANE", "Corvane", "") + Entity("DEFAULT", "Crate", "*PHYSIC { }"),
         {}},
        {"a body that only carries her name", Entity("DEFAULT", "Corvane", "*PHYSIC { }"), {}},
        {"no level at all", "", {}},
    };
    const ComponentMaker previous = SetComponentMaker(COMPONENT_PHYSIC, &MakeBodyProbe);
    CEntityFactory factory;
    factory.SetMaker(ENTITY_CORVANE, [](int32_t) -> CEntity* { return new CStandInHeroine(); });
    for (const SCase& c : cases)
    {
        CWorld world(&factory);
        world.Init(SWorldServices());
        if (!c.entities.empty())
        {
            ASSERT_TRUE(Load(world, c.entities)) << c.what;
        }
        std::vector<std::string> log;
        g_bodyLog = &log;
        CBodyScene scene(&world);
        scene.Detach();
        scene.Attach();
        g_bodyLog = nullptr;
        EXPECT_EQ(log, c.expected) << c.what;
    }
    CBodyScene alone(nullptr);
    alone.Detach();
    alone.Attach();
    SetComponentMaker(COMPONENT_PHYSIC, previous);
}
