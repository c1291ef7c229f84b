// Skinning throughput with four bone influences per vertex, in vertices per
// second, next to a plain loop doing the same arithmetic on the same arrays
// (blend the four weighted matrices, transform position and normal).

#include "bench/BenchRatio.h"
#include "engine/models/Skinning.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Engine;

namespace
{
constexpr uint32_t kVertices = 4096;
constexpr uint32_t kBones = 32;

struct SSkinData
{
    std::vector<float> positions, normals, weights;
    std::vector<uint8_t> indices;
    std::vector<SMatrix> matrices;
    std::vector<float> out;

    SSkinData()
    {
        uint32_t seed = 12345;
        auto next = [&seed]()
        {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            for (int i = 0; i < 3; ++i)
            {
                positions.push_back(next() * 2 - 1);
                normals.push_back(next() * 2 - 1);
            }
            float w[4], sum = 0;
            for (float& x : w)
                sum += x = next() + 0.01f;
            for (int k = 0; k < 4; ++k)
            {
                weights.push_back(w[k] / sum);
                indices.push_back(uint8_t((v * 7 + k * 5) % kBones));
            }
        }
        for (uint32_t b = 0; b < kBones; ++b)
        {
            SMatrix m;
            for (int i = 0; i < 12; ++i)
                m.m[i] += next() * 0.1f;
            m.m[12] = next();
            m.m[13] = next();
            m.m[14] = next();
            matrices.push_back(m);
        }
        out.assign(size_t(kVertices) * 6, 0.0f);
    }
};

SSkinData& Data()
{
    static SSkinData data;
    return data;
}

void BM_Skinning4(benchmark::State& state)
{
    SSkinData& d = Data();
    SSkinInput input;
    input.positions = reinterpret_cast<const uint8_t*>(d.positions.data());
    input.normals = reinterpret_cast<const uint8_t*>(d.normals.data());
    input.boneIndices = d.indices.data();
    input.weights = reinterpret_cast<const uint8_t*>(d.weights.data());
    for (auto _ : state)
    {
        SkinVertices(d.matrices.data(), input, 0, kVertices, 4, reinterpret_cast<uint8_t*>(d.out.data()));
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void BM_ReferenceSkinning4(benchmark::State& state)
{
    SSkinData& d = Data();
    for (auto _ : state)
    {
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            float m[16] = {};
            for (int k = 0; k < 4; ++k)
            {
                const float* b = d.matrices[d.indices[v * 4 + k]].m;
                float w = d.weights[v * 4 + k];
                for (int i = 0; i < 16; ++i)
                    m[i] += b[i] * w;
            }
            const float* p = &d.positions[v * 3];
            const float* n = &d.normals[v * 3];
            float* o = &d.out[v * 6];
            for (int r = 0; r < 3; ++r)
            {
                o[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                o[3 + r] = m[r] * n[0] + m[4 + r] * n[1] + m[8 + r] * n[2];
            }
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
} // namespace

BENCHMARK(BM_Skinning4)->MinTime(0.5);
BENCHMARK(BM_ReferenceSkinning4)->MinTime(0.5);

HALCYRA_BENCH_MAIN({{"BM_Skinning4", "BM_ReferenceSkinning4"}})
