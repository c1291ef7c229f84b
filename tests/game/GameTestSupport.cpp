/*
 * Helpers for the game tests: they build level text, load it by stepping the world's loader, and
 * set up worlds whose factory makes probes or whose model manager holds in-memory models.
 */
#include "tests/game/GameTestSupport.h"

#include "tools/assetlib/ModelWriter.h"

std::string EntityBlock(const std::string& type, const std::string& name, float x, float y, const std::string& extra)
{
    // std::to_string prints six decimals, so x = 1.5 is written as "1.500000".
    return "{ *TYPE " + type + " *NAME \"" + name + "\" *POS { *X " + std::to_string(x) + " *Y " +
           std::to_string(y) + " *Z 0.0 } " + extra + " }\n";
}

CGameTest::CGameTest()
{
    m_world.Init(SWorldServices());
}

void CGameTest::UseProbes()
{
    // Type 0 is skipped, and only types whose key is non-empty get a probe maker.
    for (int32_t type = 1; type < ENTITY_TYPE_LIMIT; ++type)
        if (*CEntityFactory::GetTypeKey(type))
            m_factory.SetMaker(type, [](int32_t t) -> CEntity* { return new CProbeEntity(t); });
}

int CGameTest::LoadLevel(const std::string& text, const char* name)
{
    return LoadWorld(m_world, text, name);
}

int LoadWorld(CWorld& world, const std::string& text, const char* name)
{
    if (!world.LoadFromMemory(name, text)) return -1;
    int steps = 0;
    // The 10000-step cap ends the loop even if loading never finishes.
    while (world.IsLoading() && steps < 10000)
    {
        world.LoadStep();
        ++steps;
    }
    return steps;
}

CGameModelTest::CGameModelTest()
{
    SWorldServices services;
    services.models = &m_models;
    m_world.Init(services);
}

CGameModelTest::~CGameModelTest()
{
    // The world is shut down first, then the model handles are released, then the manager.
    m_world.Shutdown();
    for (int32_t handle : m_handles)
        m_models.Release(handle);
    m_models.Shutdown();
}

void CGameModelTest::RegisterModel(const char* name)
{
    std::vector<uint8_t> bytes = BuildModelFromSource(MakeTestModelSource());
    Engine::CMemoryFile file(bytes.data(), bytes.size());
    int32_t handle = m_models.AcquireFromFile(name, &file);
    // On failure the model's name is shown, and the handle is not kept.
    ASSERT_NE(handle, -1) << name;
    m_handles.push_back(handle);
}
