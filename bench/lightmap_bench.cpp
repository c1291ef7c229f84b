// The lightmap baker's ray casts: the hierarchy against a loop over every
// triangle on the same rays (rays per second per core, and their ratio), and
// the whole bake of a small scene at final quality.

#include "bench/BenchRatio.h"
#include "tools/assetlib/LightmapBaker.h"
#include "tools/assetlib/Primitives.h"
#include "tools/assetlib/RayBvh.h"

#include <cmath>
#include <random>

using namespace ModelKit;
using Math::SVector3;

namespace
{
// A field of rocks: spheres and boxes on a grid, about 6000 triangles.
std::vector<SVector3> Field()
{
    std::vector<SVector3> corners;
    for (int i = 0; i < 36; ++i)
    {
        SPrimitiveDesc d;
        d.shape = i % 2 ? PRIMITIVE_SPHERE : PRIMITIVE_BOX;
        d.subdivisions = i % 2 ? 3 : 4;
        d.position = {float(i % 6) * 3.0f - 7.5f, 1.0f, float(i / 6) * 3.0f - 7.5f};
        d.size = {1.5f, 2.0f, 1.5f};
        const SPrimitiveMesh m = BuildPrimitive(d);
        for (uint32_t index : m.indices)
            corners.push_back(m.positions[index]);
    }
    return corners;
}

std::vector<SRay> Rays()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<SRay> rays(4096);
    for (SRay& r : rays)
    {
        r.origin = {unit(random) * 9, 0.05f + std::fabs(unit(random)) * 3, unit(random) * 9};
        r.direction = Math::Normalize(SVector3{unit(random), std::fabs(unit(random)) * 0.5f + 0.05f, unit(random)});
        r.tMax = 12.0f;
    }
    return rays;
}

void BM_BvhOcclusion(benchmark::State& state)
{
    CRayBvh bvh;
    bvh.Build(Field());
    const std::vector<SRay> rays = Rays();
    for (auto _ : state)
        for (const SRay& r : rays)
            benchmark::DoNotOptimize(bvh.Occluded(r));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
}
BENCHMARK(BM_BvhOcclusion);

void BM_BruteForceOcclusion(benchmark::State& state)
{
    const std::vector<SVector3> corners = Field();
    const std::vector<SRay> rays = Rays();
    for (auto _ : state)
        for (const SRay& r : rays)
            benchmark::DoNotOptimize(BruteForceOccluded(corners, r));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
}
BENCHMARK(BM_BruteForceOcclusion);

// A 20 x 20 ground receiving from a sun and a point light, with the field of
// rocks casting, baked into a 256-texel island at final quality on two threads.
void BM_BakeSmallSceneFinal(benchmark::State& state)
{
    std::vector<SBakeMesh> ground(1), rocks(1);
    ground[0].positions = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    ground[0].normals.assign(4, {0, 1, 0});
    ground[0].lightmapUvs = {{0.02f, 0.02f}, {0.98f, 0.02f}, {0.98f, 0.98f}, {0.02f, 0.98f}};
    ground[0].indices = {0, 2, 1, 0, 3, 2};
    rocks[0].positions = Field();
    for (uint32_t i = 0; i < rocks[0].positions.size(); ++i)
        rocks[0].indices.push_back(i);
    SBakeScene scene;
    SBakeInstance g;
    g.meshes = &ground;
    g.receives = g.castsShadows = true;
    g.side = 256;
    SBakeInstance r;
    r.meshes = &rocks;
    r.castsShadows = true;
    scene.instances = {g, r};
    SBakeLight sun, lamp;
    sun.direction = {0.3f, -1, 0.2f};
    lamp.directional = false;
    lamp.position = {0, 3, 0};
    scene.lights = {sun, lamp};
    SBakeSettings settings;
    settings.quality = EBakeQuality::Final;
    for (auto _ : state)
        benchmark::DoNotOptimize(BakeLightmaps(scene, settings));
}
BENCHMARK(BM_BakeSmallSceneFinal)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

HALCYRA_BENCH_MAIN({{"BM_BvhOcclusion", "BM_BruteForceOcclusion"}})
