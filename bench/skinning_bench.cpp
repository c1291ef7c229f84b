// Skinning throughput with four bone influences per vertex, in vertices per
// second, next to a plain loop doing the same arithmetic on the same arrays
// (blend the affine parts of the four weighted matrices, transform position
// and normal).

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

// Arrays shared by both benchmarks: three floats per vertex for positions and normals, four
// weights and four bone indices per vertex, and six output floats per vertex.
struct SSkinData
{
    std::vector<float> positions, normals, weights;
    std::vector<uint8_t> indices;
    std::vector<SMatrix> matrices;
    std::vector<float> out;

    SSkinData()
    {
        uint32_t seed = 12345;
        // A linear congruential generator with a fixed seed, so every run gets the same data; the
        // top 24 bits divided by 2^24 give a float in [0, 1).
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
                // Offsets 0, 5, 10 and 15 give four distinct bones per vertex; vertex 1 uses bones
                // 7, 12, 17 and 22.
                indices.push_back(uint8_t((v * 7 + k * 5) % kBones));
            }
        }
        for (uint32_t b = 0; b < kBones; ++b)
        {
            SMatrix m;
            // Adds up to 0.1 to elements 0 to 11, then sets elements 12 to 14, which the reference
            // adds to positions as the translation.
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

// A function-local static, so the data is built once and both benchmarks read and overwrite the
// same arrays.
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
        // DoNotOptimize and ClobberMemory together keep the stores into out from being discarded
        // as unused.
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void BM_ReferenceSkinning4(benchmark::State& state)
{
    // The same work as the engine: blend the 12 affine floats of four matrices
    // into locals, load each input once and store each output once.
    SSkinData& d = Data();
    for (auto _ : state)
    {
        const float* positions = d.positions.data();
        const float* normals = d.normals.data();
        const float* weights = d.weights.data();
        const uint8_t* indices = d.indices.data();
        const SMatrix* matrices = d.matrices.data();
        float* out = d.out.data();
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            // Twelve accumulators hold the weighted sum of elements 0-2, 4-6, 8-10 and 12-14 of
            // the four matrices; elements 3, 7, 11 and 15 are never read.
            float a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a6 = 0, a7 = 0, a8 = 0, a9 = 0, a10 = 0,
                  a11 = 0;
            for (int k = 0; k < 4; ++k)
            {
                const float* b = matrices[indices[v * 4 + k]].m;
                const float w = weights[v * 4 + k];
                a0 += b[0] * w, a1 += b[1] * w, a2 += b[2] * w;
                a3 += b[4] * w, a4 += b[5] * w, a5 += b[6] * w;
                a6 += b[8] * w, a7 += b[9] * w, a8 += b[10] * w;
                a9 += b[12] * w, a10 += b[13] * w, a11 += b[14] * w;
            }
            const float p0 = positions[v * 3], p1 = positions[v * 3 + 1], p2 = positions[v * 3 + 2];
            const float n0 = normals[v * 3], n1 = normals[v * 3 + 1], n2 = normals[v * 3 + 2];
            // Positions get the blended translation a9 to a11; normals use only the 3x3 part, so a
            // translation does not move them.
            const float r[6] = {a0 * p0 + a3 * p1 + a6 * p2 + a9,  a1 * p0 + a4 * p1 + a7 * p2 + a10,
                                a2 * p0 + a5 * p1 + a8 * p2 + a11, a0 * n0 + a3 * n1 + a6 * n2,
                                a1 * n0 + a4 * n1 + a7 * n2,       a2 * n0 + a5 * n1 + a8 * n2};
            // Each vertex writes six floats at offset v * 6: position first, then normal.
            std::memcpy(out + size_t(v) * 6, r, sizeof r);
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
