/*
 * Bakes lightmap atlases for a scene. A single ray BVH is built from every shadow-casting
 * triangle, and then each atlas is processed on its own. Receivers claim rectangles of texels, and
 * their triangles are rasterized through the lightmap UVs into per-texel world positions and
 * normals. Every covered texel then gathers sky occlusion and direct light on a pool of threads.
 * Finally the light is dilated into uncovered texels and quantized to 8-bit RGB. SAtlasWork
 * carries the per-texel state between these steps and is rebuilt for each atlas.
 */
#include "tools/assetlib/LightmapBaker.h"

#include "tools/assetlib/Primitives.h"
#include "tools/assetlib/RayBvh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace ModelKit
{
using Math::SVector2;
using Math::SVector3;

namespace
{
constexpr int32_t kSize = kLightmapAtlasSize;
constexpr float kPi = 3.14159265358979f;
// A world-space offset along the normal or ray, so a ray does not hit the surface it starts from.
constexpr float kRayBias = 2e-3f;

struct SSample
{
    SVector3 position, normal;
};

struct SAtlasWork
{
    std::vector<SSample> samples;   // per texel
    std::vector<uint8_t> covered;   // 0 none, 1 a triangle's border reaches it, 2 inside a triangle
    std::vector<int32_t> owner;     // receiver whose rectangle holds the texel, -1 none
    std::vector<uint32_t> toLight;  // covered texels in row order
    std::vector<float> light;       // 3 per texel
};

// splitmix64: one independent sequence per texel.
struct SRandom
{
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Takes the top 24 bits scaled by 2^-24, giving a value in [0, 1).
    float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
};

// Scale, then rotate, then translate.
SVector3 ToWorld(const SBakeInstance& instance, SVector3 p)
{
    const SVector3 s = {p.x * instance.scale.x, p.y * instance.scale.y, p.z * instance.scale.z};
    return instance.position + Math::Rotate(instance.rotation, s);
}

// Normals take the reciprocal scale, so a stretched axis tilts them the right way. A zero scale
// zeroes that component instead of dividing by zero.
SVector3 NormalToWorld(const SBakeInstance& instance, SVector3 n)
{
    const auto inv = [](float s) { return s != 0.0f ? 1.0f / s : 0.0f; };
    const SVector3 s = {n.x * inv(instance.scale.x), n.y * inv(instance.scale.y), n.z * inv(instance.scale.z)};
    return Math::Normalize(Math::Rotate(instance.rotation, s));
}

// Triangles with an index past the position array are skipped wherever this is checked.
bool IndicesFit(const SBakeMesh& mesh, size_t t)
{
    for (size_t k = 0; k < 3; ++k)
        if (mesh.indices[t + k] >= mesh.positions.size()) return false;
    return true;
}

// Collects three world-space corners per triangle, in index order, from each instance that casts
// shadows and has meshes.
std::vector<SVector3> GatherCasters(const SBakeScene& scene)
{
    std::vector<SVector3> corners;
    for (const SBakeInstance& instance : scene.instances)
        if (instance.castsShadows && instance.meshes)
            for (const SBakeMesh& mesh : *instance.meshes)
                for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
                    if (IndicesFit(mesh, t))
                        for (size_t k = 0; k < 3; ++k)
                            corners.push_back(ToWorld(instance, mesh.positions[mesh.indices[t + k]]));
    return corners;
}

// Any orthonormal pair perpendicular to n.
void Basis(SVector3 n, SVector3& u, SVector3& v)
{
    // Crosses with the x axis unless n is nearly parallel to it, so the cross product never
    // vanishes. v is unit length only when n is.
    const SVector3 a = std::fabs(n.x) < 0.9f ? SVector3{1, 0, 0} : SVector3{0, 1, 0};
    u = Math::Normalize(Math::Cross(n, a));
    v = Math::Cross(n, u);
}

// Writes the triangle's surface points into the texels it covers. Texels
// whose centre lies inside win over texels the triangle only reaches within
// half a texel diagonal, so borders are lit from the nearest surface.
void RasterTriangle(const SVector2 t[3], const SVector3 p[3], const SVector3 n[3], int32_t ownerIndex,
                    bool insidePass, SAtlasWork& work)
{
    // Twice the signed texel-space area; its sign follows the UV winding.
    const float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
    if (!(std::fabs(area) > 1e-12f)) return;
    // Just over half a texel diagonal (sqrt 2 / 2).
    const float reach = insidePass ? 0.0f : 0.7072f;
    // The bounding box is widened by one texel on each side and clamped to the atlas.
    const int32_t x0 = std::max(0, int32_t(std::floor(std::min({t[0].x, t[1].x, t[2].x}) - 1)));
    const int32_t x1 = std::min(kSize - 1, int32_t(std::ceil(std::max({t[0].x, t[1].x, t[2].x}) + 1)));
    const int32_t y0 = std::max(0, int32_t(std::floor(std::min({t[0].y, t[1].y, t[2].y}) - 1)));
    const int32_t y1 = std::min(kSize - 1, int32_t(std::ceil(std::max({t[0].y, t[1].y, t[2].y}) + 1)));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
        {
            const size_t texel = size_t(y) * kSize + size_t(x);
            // Only the receiver's own rectangle is written, and an inside sample is never
            // replaced.
            if (work.owner[texel] != ownerIndex || work.covered[texel] == 2) continue;
            // In the border pass, the first triangle to reach a texel keeps it.
            if (!insidePass && work.covered[texel]) continue;
            const SVector2 c = {float(x) + 0.5f, float(y) + 0.5f};
            float w[3], distance = 1e30f;
            for (int k = 0; k < 3; ++k)
            {
                const SVector2 a = t[(k + 1) % 3], b = t[(k + 2) % 3];
                // The barycentric weight of vertex k comes from the edge opposite it. Dividing by
                // area makes it positive inside for either winding.
                const float edge = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / area;
                w[k] = edge;
                const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
                // edge * |area| / length is the texel centre's signed distance to that edge, in
                // texels. The minimum over the edges is negative outside the triangle.
                if (length > 0) distance = std::min(distance, edge * std::fabs(area) / length);
            }
            // For example, a centre 0.5 texels outside one edge is rejected in the inside pass but
            // accepted in the border pass.
            if (distance < -reach) continue;
            float sum = 0;
            for (float& weight : w)
                sum += (weight = std::max(weight, 0.0f));
            if (sum <= 0) continue;
            SSample& s = work.samples[texel];
            s.position = (p[0] * w[0] + p[1] * w[1] + p[2] * w[2]) * (1.0f / sum);
            s.normal = Math::Normalize(n[0] * w[0] + n[1] * w[1] + n[2] * w[2]);
            work.covered[texel] = insidePass ? 2 : 1;
        }
}

void RasterInstance(const SBakeInstance& instance, int32_t ownerIndex, bool insidePass, SAtlasWork& work)
{
    const float side = float(instance.side);
    // Atlas rows run opposite to instance.y: a rectangle at y = 0 takes the last side rows, and UV
    // v = 0 lands on its lowest-index row.
    const float bottom = float(kSize - instance.y - instance.side); // rows count from t = 0
    for (const SBakeMesh& mesh : *instance.meshes)
    {
        // Meshes without a lightmap UV for every vertex are not rasterized.
        if (mesh.lightmapUvs.size() < mesh.positions.size()) continue;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        {
            if (!IndicesFit(mesh, i)) continue;
            SVector2 t[3];
            SVector3 p[3], n[3];
            for (size_t k = 0; k < 3; ++k)
            {
                const uint32_t v = mesh.indices[i + k];
                const SVector2 uv = mesh.lightmapUvs[v];
                t[k] = {float(instance.x) + std::clamp(uv.x, 0.0f, 1.0f) * side,
                        bottom + std::clamp(uv.y, 0.0f, 1.0f) * side};
                p[k] = ToWorld(instance, mesh.positions[v]);
            }
            // The face normal from the world-space winding, oriented by GetOutwardSign. It is used
            // only when the mesh lacks a normal for every position.
            const SVector3 face = Math::Normalize(Math::Cross(p[1] - p[0], p[2] - p[0]) * GetOutwardSign());
            for (size_t k = 0; k < 3; ++k)
                n[k] = mesh.normals.size() >= mesh.positions.size()
                           ? NormalToWorld(instance, mesh.normals[mesh.indices[i + k]])
                           : face;
            RasterTriangle(t, p, n, ownerIndex, insidePass, work);
        }
    }
}

// Holds references to the scene and the BVH, which must outlive it. skyRays counts samples per
// texel and shadowRays counts samples per light.
struct SLighting
{
    const SBakeScene& scene;
    const CRayBvh& bvh;
    uint32_t skyRays, shadowRays;
    float softness, range;

    // Starts kRayBias along the direction and tests up to distance for any occluder.
    bool Visible(SVector3 from, SVector3 direction, float distance) const
    {
        SRay ray;
        ray.origin = from + direction * kRayBias;
        ray.direction = direction;
        ray.tMax = distance;
        return !bvh.Occluded(ray);
    }

    SVector3 Texel(const SSample& s, SRandom& random) const
    {
        const SVector3 origin = s.position + s.normal * kRayBias;
        SVector3 u, v;
        Basis(s.normal, u, v);
        SVector3 total = {0, 0, 0};
        uint32_t open = 0;
        for (uint32_t i = 0; i < skyRays; ++i)
        {
            // Cosine-weighted: the sky light a diffuse surface gathers.
            const float r1 = random.Unit(), r2 = random.Unit();
            // sqrt(r1) spreads points evenly over the unit disc, and the normal component sqrt(1 -
            // r1) lifts each point onto the hemisphere.
            const float radius = std::sqrt(r1), angle = 2.0f * kPi * r2;
            const SVector3 d = u * (radius * std::cos(angle)) + v * (radius * std::sin(angle)) +
                               s.normal * std::sqrt(std::max(0.0f, 1.0f - r1));
            open += Visible(origin, d, range) ? 1u : 0u;
        }
        // Sky is scaled by the fraction of open rays: 9 of 12 open gives 0.75 sky. With no sky
        // rays, the full sky is added.
        total = total + scene.sky * (skyRays ? float(open) / float(skyRays) : 1.0f);
        for (const SBakeLight& light : scene.lights)
            total = total + Direct(light, origin, s.normal, random);
        return total;
    }

    SVector3 Direct(const SBakeLight& light, SVector3 origin, SVector3 normal, SRandom& random) const
    {
        SVector3 toLight;
        float distance = 1e30f, strength = 1.0f;
        // Directional lights have no falloff and an effectively unbounded shadow distance.
        if (light.directional)
            toLight = Math::Normalize(light.direction * -1.0f);
        else
        {
            const SVector3 d = light.position - origin;
            distance = Math::Length(d);
            // Point lights reach only within radius; the negated test also rejects a NaN distance.
            if (!(distance < light.radius) || distance <= 0) return {0, 0, 0};
            toLight = d * (1.0f / distance);
            // Falloff is 1 at the light, 1/9 at half the radius, and 1/33 at the radius.
            strength = 1.0f / (1.0f + 32.0f * distance * distance / (light.radius * light.radius));
        }
        const float facing = Math::Dot(normal, toLight);
        // Surfaces facing away get nothing; otherwise Lambert's cosine scales the light.
        if (facing <= 0) return {0, 0, 0};
        float visible = 1.0f;
        if (light.shadows)
        {
            SVector3 u, v;
            Basis(toLight, u, v);
            uint32_t lit = 0;
            for (uint32_t i = 0; i < shadowRays; ++i)
            {
                // Final quality jitters the rays over a small disc: soft edges.
                SVector3 d = toLight;
                // With a single ray, it aims straight at the light and gives a hard edge.
                if (shadowRays > 1)
                {
                    const float radius = softness * std::sqrt(random.Unit()), angle = 2.0f * kPi * random.Unit();
                    d = Math::Normalize(toLight + u * (radius * std::cos(angle)) + v * (radius * std::sin(angle)));
                }
                // Stops kRayBias short, so geometry at or beyond the light's position is not
                // counted as an occluder.
                lit += Visible(origin, d, distance - kRayBias) ? 1u : 0u;
            }
            visible = float(lit) / float(shadowRays);
        }
        return light.color * (facing * strength * visible);
    }
};

void LightAtlas(const SLighting& lighting, const SBakeSettings& settings, uint32_t atlas, SAtlasWork& work)
{
    work.light.assign(size_t(kSize) * kSize * 3, 0.0f);
    std::atomic<size_t> next{0};
    constexpr size_t kChunk = 64;
    auto worker = [&]()
    {
        // Threads take 64-texel chunks from a shared counter until the list runs out. Each light
        // slot is written by one thread only, so no lock is needed.
        for (size_t start = next.fetch_add(kChunk); start < work.toLight.size(); start = next.fetch_add(kChunk))
            for (size_t i = start; i < std::min(start + kChunk, work.toLight.size()); ++i)
            {
                const uint32_t texel = work.toLight[i];
                // Seeding from seed, atlas and texel gives every texel the same rays whichever
                // thread computes it, and in whatever order.
                SRandom random{(uint64_t(settings.seed) << 32) ^ (uint64_t(atlas) << 20) ^ texel};
                const SVector3 c = lighting.Texel(work.samples[texel], random);
                work.light[size_t(texel) * 3] = c.x;
                work.light[size_t(texel) * 3 + 1] = c.y;
                work.light[size_t(texel) * 3 + 2] = c.z;
            }
    };
    // The calling thread is one of the workers, so a value of 1 runs everything inline.
    const uint32_t threads = std::clamp(settings.threads, 1u, 64u);
    std::vector<std::thread> pool;
    for (uint32_t i = 1; i < threads; ++i)
        pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool)
        t.join();
}

// Fills texels no triangle covers from their filled neighbours, ring after
// ring, first inside each receiver's rectangle (a chart never borrows light
// from another instance), then a few rings around the rectangles for the
// filter's footprint. Each ring is computed from the previous one only, so
// the result does not depend on the order texels are visited.
void Dilate(SAtlasWork& work)
{
    // Every covered texel, inside or border, starts filled.
    std::vector<uint8_t> filled(work.covered.begin(), work.covered.end());
    std::vector<uint8_t> queued(filled.size(), 0);
    // In the first phase, light flows only between texels with the same non-negative owner; in the
    // second phase, between any texels.
    const auto eligible = [&](size_t from, size_t to, bool across)
    { return across || (work.owner[to] >= 0 && work.owner[to] == work.owner[from]); };
    const auto neighbours = [&](size_t texel, auto&& visit)
    {
        const int32_t x = int32_t(texel % kSize), y = int32_t(texel / kSize);
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
            {
                const int32_t nx = x + dx, ny = y + dy;
                if ((dx || dy) && nx >= 0 && ny >= 0 && nx < kSize && ny < kSize) visit(size_t(ny) * kSize + size_t(nx));
            }
    };
    for (const bool across : {false, true})
    {
        std::vector<uint32_t> ring;
        // queued is cleared between phases, but filled carries over, so light spread inside the
        // rectangles also feeds the outer rings.
        std::fill(queued.begin(), queued.end(), 0);
        for (size_t texel = 0; texel < filled.size(); ++texel)
            if (filled[texel])
                neighbours(texel, [&](size_t n)
                           {
                               if (!filled[n] && !queued[n] && eligible(texel, n, across))
                               {
                                   queued[n] = 1;
                                   ring.push_back(uint32_t(n));
                               }
                           });
        // Inside the rectangles, rings continue until none is left; outside, only two rings are
        // added.
        const int maxRings = across ? 2 : kSize;
        for (int r = 0; r < maxRings && !ring.empty(); ++r)
        {
            // All values of a ring are computed before any is written, so texels of the same ring
            // do not feed each other.
            std::vector<SVector3> values(ring.size());
            for (size_t i = 0; i < ring.size(); ++i)
            {
                SVector3 sum = {0, 0, 0};
                int count = 0;
                neighbours(ring[i], [&](size_t n)
                           {
                               if (filled[n] && eligible(ring[i], n, across))
                               {
                                   sum = sum + SVector3{work.light[n * 3], work.light[n * 3 + 1], work.light[n * 3 + 2]};
                                   ++count;
                               }
                           });
                // The average of the filled, eligible 8-connected neighbours.
                values[i] = count ? sum * (1.0f / float(count)) : sum;
            }
            std::vector<uint32_t> next;
            for (size_t i = 0; i < ring.size(); ++i)
            {
                const size_t texel = ring[i];
                filled[texel] = 1;
                work.light[texel * 3] = values[i].x;
                work.light[texel * 3 + 1] = values[i].y;
                work.light[texel * 3 + 2] = values[i].z;
            }
            // The next ring holds the unfilled, eligible neighbours of this ring that were not
            // queued before.
            for (uint32_t texel : ring)
                neighbours(texel, [&](size_t n)
                           {
                               if (!filled[n] && !queued[n] && eligible(texel, n, across))
                               {
                                   queued[n] = 1;
                                   next.push_back(uint32_t(n));
                               }
                           });
            ring = std::move(next);
        }
    }
}
} // namespace

std::vector<SBakedAtlas> BakeLightmaps(const SBakeScene& scene, const SBakeSettings& settings)
{
    CRayBvh bvh;
    // One BVH holds every caster in the scene and serves all the atlases.
    bvh.Build(GatherCasters(scene));
    const bool final = settings.quality == EBakeQuality::Final;
    // Final quality uses 64 sky rays and 4 jittered shadow rays per light; otherwise 12 sky rays
    // and one hard shadow ray. 0.02 is the jitter disc radius.
    const SLighting lighting{scene, bvh, final ? 64u : 12u, final ? 4u : 1u, 0.02f, settings.occlusionRange};

    uint32_t atlasCount = 0;
    // The count is one past the highest atlas index of any receiver. For example, indices 0 and 2
    // give three atlases, with the middle one left black.
    for (const SBakeInstance& instance : scene.instances)
        if (instance.receives && instance.meshes && instance.side > 0) atlasCount = std::max(atlasCount, instance.atlas + 1);
    std::vector<SBakedAtlas> out(atlasCount);
    for (uint32_t atlas = 0; atlas < atlasCount; ++atlas)
    {
        SAtlasWork work;
        work.samples.resize(size_t(kSize) * kSize);
        work.covered.assign(size_t(kSize) * kSize, 0);
        work.owner.assign(size_t(kSize) * kSize, -1);
        std::vector<int32_t> receivers;
        for (size_t i = 0; i < scene.instances.size(); ++i)
        {
            const SBakeInstance& r = scene.instances[i];
            // Receivers whose rectangle leaves the atlas are skipped, so they own no texels.
            if (!r.receives || !r.meshes || r.atlas != atlas || r.side <= 0 || r.x < 0 || r.y < 0 ||
                r.x > kSize - r.side || r.y > kSize - r.side)
                continue;
            receivers.push_back(int32_t(i));
            // Claims the rectangle's rows for owner i, flipped the same way as in RasterInstance.
            for (int32_t y = kSize - r.y - r.side; y < kSize - r.y; ++y)
                std::fill_n(work.owner.begin() + std::ptrdiff_t(size_t(y) * kSize + size_t(r.x)), r.side, int32_t(i));
        }
        // The inside pass runs for all receivers before any border pass, so a border sample never
        // takes a texel whose centre one of the owner's triangles covers.
        for (bool insidePass : {true, false})
            for (int32_t i : receivers)
                RasterInstance(scene.instances[size_t(i)], i, insidePass, work);
        for (uint32_t texel = 0; texel < work.covered.size(); ++texel)
            if (work.covered[texel]) work.toLight.push_back(texel);
        LightAtlas(lighting, settings, atlas, work);

        SBakedAtlas& baked = out[atlas];
        // Captured before dilation, so this marks only rasterized texels.
        baked.covered.resize(work.covered.size());
        for (size_t i = 0; i < work.covered.size(); ++i)
            baked.covered[i] = work.covered[i] ? 1 : 0;
        Dilate(work);
        baked.rgb.resize(size_t(kSize) * kSize * 3);
        for (size_t i = 0; i < baked.rgb.size(); ++i)
            baked.rgb[i] = uint8_t(std::lround(std::clamp(work.light[i], 0.0f, 1.0f) * 255.0f));
    }
    return out;
}
} // namespace ModelKit
