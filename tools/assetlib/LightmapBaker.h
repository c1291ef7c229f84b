#pragma once
// The lightmap baker: lights the receiving static meshes of a level into
// 512 x 512 atlases laid out exactly as the game's loader places them.
//
// Contract:
// - The caller gives each instance its atlas and its square rectangle (from
//   the game's own packer); the baker never decides the layout.
// - Every instance with shadow casting on blocks light for every receiver;
//   receivers need lightmap coordinates (set 1) on their meshes, meshes
//   without them are skipped.
// - A texel holds the light reaching the surface there: sky light (the level's
//   ambient) scaled by how open the hemisphere above the texel is, plus the
//   directional and point lights, each only where nothing stands between.
//   Point lights fade as the game's own lighting does and end at their radius.
// - Texels no triangle covers are filled from their covered neighbours, so
//   filtering at chart borders never pulls in black.
// - The bytes depend only on the input and the quality: every texel draws its
//   random directions from its own seeded sequence, so the thread count and
//   scheduling change nothing.
// - Pixel rows go first row at t = 0, as the .tex writer wants; rectangle y
//   counts from the top of the atlas (the loader's offset is 1 - v - h).

#include "core/math/Quat.h"
#include "core/math/Vector.h"

#include <cstdint>
#include <vector>

namespace ModelKit
{
constexpr int32_t kLightmapAtlasSize = 512;

struct SBakeMesh
{
    std::vector<Math::SVector3> positions;   // model space
    std::vector<Math::SVector3> normals;     // may be empty: face normals are used
    std::vector<Math::SVector2> lightmapUvs; // empty: the mesh receives nothing
    std::vector<uint32_t> indices;           // three per triangle
};

struct SBakeInstance
{
    const std::vector<SBakeMesh>* meshes = nullptr;
    Math::SVector3 position;
    Math::SQuat rotation;
    Math::SVector3 scale = {1, 1, 1};
    bool castsShadows = false;
    bool receives = false;
    // Where the receiver's lightmap lives: atlas number and square in texels.
    uint32_t atlas = 0;
    int32_t x = 0, y = 0, side = 0;
};

struct SBakeLight
{
    bool directional = true;
    Math::SVector3 direction = {0, -1, 0}; // directional: the way the light travels
    Math::SVector3 position;               // point
    float radius = 10.0f;                  // point
    Math::SVector3 color = {1, 1, 1};      // colour times intensity
    bool shadows = true;
};

enum class EBakeQuality
{
    Draft,
    Final
};

struct SBakeSettings
{
    EBakeQuality quality = EBakeQuality::Final;
    uint32_t threads = 2;
    uint32_t seed = 0x6C696768;
    float occlusionRange = 6.0f; // how far a neighbour still darkens the sky light
};

struct SBakeScene
{
    std::vector<SBakeInstance> instances;
    std::vector<SBakeLight> lights;
    Math::SVector3 sky = {0.3f, 0.3f, 0.3f};
};

struct SBakedAtlas
{
    std::vector<uint8_t> rgb;     // 512 * 512 * 3, first row at t = 0
    std::vector<uint8_t> covered; // 512 * 512, 1 where a triangle was baked
};

// One atlas per atlas number up to the highest one used.
std::vector<SBakedAtlas> BakeLightmaps(const SBakeScene& scene, const SBakeSettings& settings);
} // namespace ModelKit
