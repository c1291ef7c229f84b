/*
 * Render takes the current camera's axes, has the virtual Build write four vertices per quad into
 * a reused vector, then copies those vertices into the primitive buffer block by block and draws
 * each block. The billboard kind makes one rotated quad per particle around its world position.
 * The trail kind makes one quad per consecutive pair of particles. Both kinds multiply each
 * particle's colour by the emitter colour.
 */
#include "particles/ParticleRenderer.h"

#include "engine/device/Engine.h"
#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/scene/Camera.h"

#include <cmath>
#include <cstring>

namespace Engine
{
namespace
{
SVector3 NormalizeOr(SVector3 v, SVector3 fallback)
{
    float l = Length(v);
    // A zero, tiny or non-finite length returns the fallback instead of dividing by it.
    return l > 1e-6f && std::isfinite(l) ? v * (1.0f / l) : fallback;
}

const SParticle& At(const SParticle* particles, const uint32_t* order, uint32_t i)
{
    // With no order array, particles are taken in pool order.
    return particles[order ? order[i] : i];
}
} // namespace

uint32_t ModulateParticleColor(uint32_t color, const SColor& by)
{
    const float f[4] = {by.r, by.g, by.b, by.a};
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
    {
        // Each byte is scaled by its factor clamped to 0..1; a NaN factor gives 0. Byte 200 with
        // factor 0.5 becomes 100.
        float c = float((color >> (8 * k)) & 0xFF) * (f[k] > 0 ? (f[k] < 1 ? f[k] : 1.0f) : 0.0f);
        out |= uint32_t(c) << (8 * k);
    }
    return out;
}

bool IParticleRenderer::Init()
{
    // Shutdown comes first, so calling Init again destroys the old buffer before making a new one.
    Shutdown();
    m_vertices.reserve(4096);
    // Without an engine, Init succeeds with no buffer, and Render then draws nothing.
    if (!m_engine) return true;
    m_buffer = m_engine->CreatePrimitiveBuffer(kBufferFormat, PRIM_QUADS, kBufferCapacity, true);
    return m_buffer != nullptr;
}

void IParticleRenderer::Shutdown()
{
    if (m_buffer && m_engine) m_engine->DestroyBuffer(m_buffer);
    m_buffer = nullptr;
}

void IParticleRenderer::Render(const SParticle* particles, uint32_t count, const SMappingInfo& mapping,
                               const STransform&, const SColor& emitterColor, const uint32_t* order)
{
    CCamera* camera = CCamera::GetCurrent();
    if (!camera || !m_buffer || count == 0) return;
    const SMatrix& world = camera->GetWorldMatrix();
    SParticleView view;
    // Rows 0, 4 and 8 of the camera's world matrix give its right, up and forward axes. Each is
    // normalized, with a unit axis as the fallback.
    view.right = NormalizeOr(V3(world[0], world[1], world[2]), V3(1, 0, 0));
    view.up = NormalizeOr(V3(world[4], world[5], world[6]), V3(0, 1, 0));
    view.forward = NormalizeOr(V3(world[8], world[9], world[10]), V3(0, 0, 1));
    Build(view, particles, count, mapping, emitterColor, order, m_vertices);
    const uint32_t quads = uint32_t(m_vertices.size() / 4);
    for (uint32_t done = 0; done < quads;)
    {
        uint8_t* out = nullptr;
        uint32_t granted = m_buffer->BeginBlock(quads - done, 1, &out);
        // A block of 0 quads ends the loop, which would otherwise never finish. For 5000 quads,
        // grants of 4096 and then 904 draw everything.
        if (granted == 0) break;
        std::memcpy(out, &m_vertices[size_t(done) * 4], size_t(granted) * 4 * sizeof(SParticleVertex));
        m_buffer->EndBlock();
        m_buffer->DrawBlock();
        done += granted;
    }
}

void CParticleBillboardRenderer::Build(const SParticleView& view, const SParticle* particles, uint32_t count,
                                       const SMappingInfo& mapping, const SColor& emitterColor,
                                       const uint32_t* order, std::vector<SParticleVertex>& out) const
{
    // Every particle gets exactly four vertices, including those with a quad of no area.
    out.resize(size_t(count) * 4);
    SParticleVertex* v = out.data();
    for (uint32_t i = 0; i < count; ++i, v += 4)
    {
        const SParticle& p = At(particles, order, i);
        SVector3 right = view.right, up = view.up;
        if (p.flags & PARTICLE_FACE_VELOCITY)
        {
            // Along the velocity; standing still gives a quad of no area.
            up = NormalizeOr(p.velocity, V3(0, 0, 0));
            right = NormalizeOr(Cross(up, view.forward), V3(0, 0, 0));
        }
        else
        {
            // These two flags keep world up or world right in place of the camera axis.
            if (p.flags & PARTICLE_NOT_FACING_X) up = V3(0, 1, 0);
            if (p.flags & PARTICLE_NOT_FACING_Y) right = V3(1, 0, 0);
        }
        // The quad turns about the view direction by rotation.z. Each half-axis is half of size.x
        // or size.y, so the quad measures size.x by size.y.
        const float c = std::cos(p.rotation.z), s = std::sin(p.rotation.z);
        const SVector3 r = (right * c + up * s) * (p.size.x * 0.5f);
        const SVector3 u = (up * c - right * s) * (p.size.y * 0.5f);
        const SAtlasCell cell = GetAtlasCell(mapping, p.subTexture, p.flags);
        const uint32_t color = ModulateParticleColor(p.color, emitterColor);
        const SVector3 o = p.worldPosition;
        // Corners go from -r-u counter-clockwise. The -u edge takes v1 and the +u edge takes v0.
        const SVector3 corners[4] = {o - r - u, o + r - u, o + r + u, o - r + u};
        const float us[4] = {cell.u0, cell.u1, cell.u1, cell.u0};
        const float vs[4] = {cell.v1, cell.v1, cell.v0, cell.v0};
        for (int k = 0; k < 4; ++k)
            v[k] = SParticleVertex{corners[k].x, corners[k].y, corners[k].z, color, us[k], vs[k]};
    }
}

void CParticleTrailRenderer::Build(const SParticleView& view, const SParticle* particles, uint32_t count,
                                   const SMappingInfo& mapping, const SColor& emitterColor, const uint32_t* order,
                                   std::vector<SParticleVertex>& out) const
{
    out.clear();
    // A ribbon needs at least two particles, so fewer produce no vertices.
    if (count < 2) return;
    out.reserve(size_t(count) * 4);
    SVector3 lastSide = view.up;
    auto side = [&](const SParticle& a, const SParticle& b)
    {
        // When a segment has no length or runs along the view direction, the previous side is
        // reused, and view.up before the first segment.
        SVector3 s = NormalizeOr(Cross(b.worldPosition - a.worldPosition, view.forward), lastSide);
        lastSide = s;
        return s;
    };
    for (uint32_t i = 1; i < count; ++i)
    {
        const SParticle& a = At(particles, order, i - 1);
        const SParticle& b = At(particles, order, i);
        // A skipped pair leaves a gap, but the following segments keep their u positions.
        if (b.flags & PARTICLE_TRAIL_BREAK) continue; // b starts a new ribbon
        const SVector3 s = side(a, b);
        const SVector3 sa = s * (a.size.y * 0.5f), sb = s * (b.size.y * 0.5f);
        const SAtlasCell cell = GetAtlasCell(mapping, b.subTexture, b.flags);
        // u runs across the whole list. With count 5, the segment with i 2 spans 0.25 to 0.5 of
        // the cell's width.
        const float t0 = float(i - 1) / float(count - 1), t1 = float(i) / float(count - 1);
        const float ua = cell.u0 + (cell.u1 - cell.u0) * t0, ub = cell.u0 + (cell.u1 - cell.u0) * t1;
        const uint32_t ca = ModulateParticleColor(a.color, emitterColor);
        const uint32_t cb = ModulateParticleColor(b.color, emitterColor);
        const SVector3 pa = a.worldPosition, pb = b.worldPosition;
        out.push_back({pa.x - sa.x, pa.y - sa.y, pa.z - sa.z, ca, ua, cell.v1});
        out.push_back({pb.x - sb.x, pb.y - sb.y, pb.z - sb.z, cb, ub, cell.v1});
        out.push_back({pb.x + sb.x, pb.y + sb.y, pb.z + sb.z, cb, ub, cell.v0});
        out.push_back({pa.x + sa.x, pa.y + sa.y, pa.z + sa.z, ca, ua, cell.v0});
    }
}
} // namespace Engine
