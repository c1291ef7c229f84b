/*
 * Transforms each vertex's position and normal by its bones' skinning matrices, writing six floats
 * per vertex to the output at the same vertex index. SkinVertices picks a specialisation by
 * influence count. With several influences, the weighted affine parts of the matrices are summed
 * first and the sum is applied once per vertex.
 */
#include "engine/models/Skinning.h"

#include <cstring>

namespace Engine
{
namespace
{
inline void Load3(const uint8_t* p, float v[3])
{
    // memcpy reads the floats without assuming the byte stream is aligned.
    std::memcpy(v, p, 3 * sizeof(float));
}

// The affine part of a column-major matrix: columns 0..2 and the translation.
struct SAffine
{
    float m[12];
};

inline void Accumulate(SAffine& a, const SMatrix& m, float w)
{
    // Only columns 0 to 2 and the translation are summed; m[3], m[7], m[11] and m[15] are left
    // out.
    a.m[0] += m.m[0] * w;
    a.m[1] += m.m[1] * w;
    a.m[2] += m.m[2] * w;
    a.m[3] += m.m[4] * w;
    a.m[4] += m.m[5] * w;
    a.m[5] += m.m[6] * w;
    a.m[6] += m.m[8] * w;
    a.m[7] += m.m[9] * w;
    a.m[8] += m.m[10] * w;
    a.m[9] += m.m[12] * w;
    a.m[10] += m.m[13] * w;
    a.m[11] += m.m[14] * w;
}

inline void Apply(const SAffine& a, const float p[3], const float n[3], uint8_t* out)
{
    float r[6];
    r[0] = a.m[0] * p[0] + a.m[3] * p[1] + a.m[6] * p[2] + a.m[9];
    r[1] = a.m[1] * p[0] + a.m[4] * p[1] + a.m[7] * p[2] + a.m[10];
    r[2] = a.m[2] * p[0] + a.m[5] * p[1] + a.m[8] * p[2] + a.m[11];
    // Normals take only the 3x3 part, with no translation, and are not renormalised.
    r[3] = a.m[0] * n[0] + a.m[3] * n[1] + a.m[6] * n[2];
    r[4] = a.m[1] * n[0] + a.m[4] * n[1] + a.m[7] * n[2];
    r[5] = a.m[2] * n[0] + a.m[5] * n[1] + a.m[8] * n[2];
    std::memcpy(out, r, sizeof r);
}

inline void Apply(const SMatrix& m, const float p[3], const float n[3], uint8_t* out)
{
    float r[6];
    r[0] = m.m[0] * p[0] + m.m[4] * p[1] + m.m[8] * p[2] + m.m[12];
    r[1] = m.m[1] * p[0] + m.m[5] * p[1] + m.m[9] * p[2] + m.m[13];
    r[2] = m.m[2] * p[0] + m.m[6] * p[1] + m.m[10] * p[2] + m.m[14];
    r[3] = m.m[0] * n[0] + m.m[4] * n[1] + m.m[8] * n[2];
    r[4] = m.m[1] * n[0] + m.m[5] * n[1] + m.m[9] * n[2];
    r[5] = m.m[2] * n[0] + m.m[6] * n[1] + m.m[10] * n[2];
    std::memcpy(out, r, sizeof r);
}

template <uint32_t N>
void SkinRange(const SMatrix* matrices, const SSkinInput& in, uint32_t first, uint32_t count, uint8_t* out)
{
    for (uint32_t v = first; v < first + count; ++v)
    {
        float p[3], n[3];
        // Strides are 12 bytes for a position or normal, 4 one-byte bone indices, 16 bytes of
        // weights and 24 bytes of output.
        Load3(in.positions + size_t(v) * 12, p);
        Load3(in.normals + size_t(v) * 12, n);
        const uint8_t* idx = in.boneIndices + size_t(v) * 4;
        uint8_t* dst = out + size_t(v) * 24;
        // With one influence the weights are ignored and the first bone's matrix is applied as is.
        if constexpr (N == 1)
            Apply(matrices[idx[0]], p, n, dst);
        else
        {
            float w[4];
            std::memcpy(w, in.weights + size_t(v) * 16, sizeof w);
            SAffine a = {};
            for (uint32_t k = 0; k < N; ++k)
                Accumulate(a, matrices[idx[k]], w[k]);
            Apply(a, p, n, dst);
        }
    }
}
} // namespace

void SkinVertices(const SMatrix* matrices, const SSkinInput& input, uint32_t first, uint32_t count,
                  uint32_t influences, uint8_t* out)
{
    switch (influences)
    {
    // Zero influences is handled as one, and any count above three as four.
    case 0:
    case 1:
        SkinRange<1>(matrices, input, first, count, out);
        break;
    case 2:
        SkinRange<2>(matrices, input, first, count, out);
        break;
    case 3:
        SkinRange<3>(matrices, input, first, count, out);
        break;
    default:
        SkinRange<4>(matrices, input, first, count, out);
        break;
    }
}
} // namespace Engine
