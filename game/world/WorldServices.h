#pragma once
// What a world draws on from the engine: the managers its entities and
// scenery create model instances, animation graphs and lights through, and
// the debug drawer. Any of them may be missing: a world without an engine
// (a tool, a test replaying the simulation) loads and runs with no models,
// graphs or lights.

namespace Engine
{
class CEngine;
class CModelManager;
class CAnimGraphManager;
class CLightManager;
class IDbgDraw;
} // namespace Engine

struct SWorldServices
{
    Engine::CEngine* engine = nullptr;
    Engine::CModelManager* models = nullptr;
    Engine::CAnimGraphManager* animGraphs = nullptr;
    Engine::CLightManager* lights = nullptr;
    Engine::IDbgDraw* dbgDraw = nullptr;

    // The managers of an engine (all null for none).
    static SWorldServices FromEngine(Engine::CEngine* engine);
};
