// Loads the input as a level through all eight steps of the world's loader,
// physics included, with a listener for what the loader skips and clamps,
// then runs the simulation for a second of game time.

#include "game/entities/EntityFactory.h"
#include "game/world/LevelDiagnostics.h"
#include "game/world/World.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
class CCountingListener final : public ILevelDiagnostics
{
  public:
    void OnLevelProblem(ELevelProblem kind, const std::string& path, const std::string& detail) override
    {
        // Touch the texts so a bad one shows up under the sanitizers.
        count += path.size() + detail.size() + (GetLevelProblemName(kind)[0] != 0);
    }
    size_t count = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CEntityFactory factory;
    CCountingListener listener;
    CWorld world(&factory);
    world.Init(SWorldServices());
    world.SetLevelDiagnostics(&listener);
    if (!world.LoadFromMemory("Levels/E1/Fuzz.txt", std::string(reinterpret_cast<const char*>(data), size))) return 0;
    // The loader ends after at most eight steps plus one per 40 blocks of
    // the two long sections; a loader that does not end is a fault.
    const int limit = 16 + int(size / 4);
    int steps = 0;
    while (world.IsLoading() && steps < limit)
    {
        world.LoadStep();
        ++steps;
    }
    if (world.IsLoading()) __builtin_trap();
    for (int i = 0; i < 60; ++i)
        world.Update(1.0f / 60.0f);
    return 0;
}
