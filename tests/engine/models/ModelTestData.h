#pragma once
// Models built in memory for the model tests: the assetlib test model and
// helpers to load it without a file system or GL context.

#include "engine/EngineManagers.h"
#include "engine/models/MemoryFile.h"
#include "engine/models/Model.h"
#include "engine/models/ModelInstance.h"
#include "engine/models/ModelManager.h"
#include "tools/assetlib/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Loads bytes as a model resource outside any manager; null when refused.
inline Engine::CModel* LoadModelBytes(const std::vector<uint8_t>& bytes, Engine::CEngine* engine = nullptr)
{
    Engine::CMemoryFile file(bytes.data(), bytes.size());
    Engine::CModel* model = new Engine::CModel(engine, nullptr, -1);
    if (!model->ReadFile(&file))
    {
        model->Release();
        return nullptr;
    }
    return model;
}

// An engine without GL (never initialised), a model manager over it and
// instances made from in-memory files.
class CModelTestBase : public ::testing::Test
{
  protected:
    void TearDown() override { m_manager.Shutdown(); }

    // Registers the bytes under name (the manager then finds the name
    // without a file system) and creates an instance through the manager.
    Engine::CModelInstance* MakeInstance(const std::vector<uint8_t>& bytes,
                                         const char* name = "Models/Test.mdl")
    {
        Engine::CMemoryFile file(bytes.data(), bytes.size());
        int32_t handle = m_manager.AcquireFromFile(name, &file);
        if (handle == -1) return nullptr;
        Engine::CModelInstance* instance = m_manager.CreateInstance(name);
        m_manager.Release(handle);
        return instance;
    }

    Engine::CEngine m_engine{std::make_unique<Engine::CEngineManagers>()};
    Engine::CModelManager m_manager{&m_engine};
};

inline Engine::SVector3 ReadVec3(const uint8_t* p)
{
    float v[3];
    std::memcpy(v, p, sizeof v);
    return Engine::V3(v[0], v[1], v[2]);
}

inline void ExpectNear(Engine::SVector3 a, Engine::SVector3 b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
