#pragma once
// The game tests' world: a CWorld with a factory of its own, no engine (or
// an engine without GL whose model manager knows a few in-memory models),
// probe entities that count what the world does to them, and levels written
// as definition-block text.

#include "engine/EngineManagers.h"
#include "engine/models/MemoryFile.h"
#include "engine/models/ModelManager.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityFactory.h"
#include "game/world/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr float kStep = 1.0f / 60.0f;

// Counts the world's calls; hooks let a test act from inside them.
class CProbeEntity : public CEntity
{
  public:
    explicit CProbeEntity(int32_t type) : m_type(type) {}
    int32_t GetType() const override { return m_type; }
    void Update(float dt) override
    {
        ++updates;
        CEntity::Update(dt);
        if (onUpdate) onUpdate(*this);
    }
    void Activate() override
    {
        ++activations;
        CEntity::Activate();
    }
    void Deactivate() override
    {
        ++deactivations;
        CEntity::Deactivate();
    }
    bool OnWorldEvent(const SWorldEvent& event) override
    {
        events.push_back(event.name + ":" + std::to_string(event.senderId));
        if (onEvent) onEvent(*this, event);
        return CEntity::OnWorldEvent(event);
    }

    void OnContact(CEntity* other) override { contacts.push_back(other ? other->GetId() : 0); }

    int updates = 0, activations = 0, deactivations = 0;
    std::vector<int32_t> contacts;
    std::vector<std::string> events;
    std::function<void(CProbeEntity&)> onUpdate;
    std::function<void(CProbeEntity&, const SWorldEvent&)> onEvent;

  private:
    int32_t m_type;
};

// Builds a level text: VOLUMES etc. are passed as ready blocks.
std::string EntityBlock(const std::string& type, const std::string& name, float x, float y,
                        const std::string& extra = "");

// Loads the text into an initialised world and runs the loader to its end;
// the number of steps run, or -1 when the text is refused.
int LoadWorld(CWorld& world, const std::string& text, const char* name = "Levels/E1/Test.txt");

class CGameTest : public ::testing::Test
{
  protected:
    CGameTest();
    // Every type of the class table is made as a probe.
    void UseProbes();
    // Loads the text and runs the loader to its end; the number of steps run.
    int LoadLevel(const std::string& text, const char* name = "Levels/E1/Test.txt");
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_world.Update(kStep);
    }
    // The component of a kind of the first entity of the name, as its class.
    template <class T> T* ComponentOf(const std::string& name, int32_t kind) const
    {
        CEntity* e = m_world.FindEntity(name, false);
        return e ? dynamic_cast<T*>(e->GetComponent(kind)) : nullptr;
    }
    CProbeEntity* Probe(const std::string& name) const
    {
        return dynamic_cast<CProbeEntity*>(m_world.FindEntity(name, false));
    }

    CEntityFactory m_factory;
    CWorld m_world{&m_factory};
};

// A world whose model manager (an engine without GL) holds in-memory models.
class CGameModelTest : public CGameTest
{
  protected:
    CGameModelTest();
    ~CGameModelTest() override;
    void RegisterModel(const char* name);

    Engine::CEngine m_engine{std::make_unique<Engine::CEngineManagers>()};
    Engine::CModelManager m_models{&m_engine};
    std::vector<int32_t> m_handles;
};
