#pragma once
// Model recipes: readable definition-block text from which the tool builds
// `.mdl` files (and the procedural textures they use). The demo's models are
// made this way, so no model of unknown origin enters the data.
//
//   *LINK_ID 7001                 // animation clips of this skeleton carry the same id
//   *BONES                        // parents before children
//   {
//     { *NAME "Bone01" *POS { *X 0 *Y 1 *Z 0 } }
//     { *NAME "Bone02" *PARENT "Bone01" *POS { *Y 0.4 } *ANGLES { *Z 90 } }
//   }
//   *IMAGES                       // written as .tex files by `model build --textures DIR`
//   {
//     { *NAME "Textures/Models/Stone.tex" *PATTERN "noise" *WIDTH 128 *HEIGHT 128
//       *COLOR_A { *R 0.3 *G 0.3 *B 0.3 } *COLOR_B { *R 0.6 *G 0.6 *B 0.55 } *SCALE 8 *SEED 3 }
//   }
//   *MATERIALS
//   {
//     { *NAME "stone" *TYPE 1 *BLEND "none" *FLAGS "no_cull"
//       *TEXTURES { { *NAME "Textures/Models/Stone.tex" *TEXGEN { *SET 0 *KIND "identity" } } } }
//   }
//   *MESHES
//   {
//     { *NAME "body" *SKINNED 1 *MATERIAL "stone"
//       *PRIMITIVES { { *SHAPE "capsule" *POS { *Y 1 } *SIZE { *X 0.4 *Y 1.2 *Z 0.3 } } } }
//     { *NAME "crest" *BONE "Bone02" *MATERIAL "stone"
//       *PRIMITIVES { { *SHAPE "box" *SIZE { *X 0.1 *Y 0.1 *Z 0.1 } *SUBDIVISIONS 1 } } }
//   }
//
// Bones: NAME (at most 63 bytes, unique), PARENT (an earlier bone; none: a
// root), POS (relative to the parent), ROT { W X Y Z } or ANGLES { X Y Z }
// (degrees about X, then Y, then Z), both optional.
//
// Images: NAME (a relative path ending in ".tex", at most 63 bytes), PATTERN
// solid | checker | gradient | stripes | noise, WIDTH and HEIGHT (powers of two
// up to 1024, default 64), FORMAT "rgba" | "rgb", COLOR_A, COLOR_B ({ R G B A },
// 0..1, A defaults to 1), CELLS (checker squares or stripes), SCALE and
// OCTAVES (noise), SEED, GRAIN (0..1 noise darkening over any pattern),
// MIPMAPS (default 1), CLAMP (default 0).
//
// Materials: NAME (unique), TYPE (material type 0..35, default 1: lit and
// textured), BLEND none | alpha | add | add_alpha | multiply or BLEND_SRC and
// BLEND_DST codes (0..7), FLAGS (space-separated: no_cull alpha_test
// no_depth_write depth_always blend specular ambient), SPECULAR and AMBIENT
// colours, ALPHA_REF (0..255), DRAW_ORDER, and TEXTURES: up to eight blocks of
// NAME (a data path ending in ".tex", like the images; it need not be one of
// this recipe's images) and an optional TEXGEN { SET 0..3, KIND identity | scroll | rotate |
// pulse | rotate_pulse | fixed | reflection | projective | none, P0 .. P3 }.
// A blend other than none sets the blend flag, SPECULAR the specular flag,
// AMBIENT the ambient flag and ALPHA_REF the alpha-test flag.
//
// Meshes: NAME, MATERIAL (the default of its primitives), FLAGS (unlit
// no_fog full_skin), and one of
// - SKINNED 1: vertices in model space, each weighted to the up to four
//   nearest bones (distance to the bone's segment towards its children),
//   weights proportional to 1 / (distance + 0.01) ^ FALLOFF (default 4),
//   influences below MIN_WEIGHT (default 0.05, at most 0.25) dropped, the
//   rest normalised. SKIN_BONES (names) limits the candidate bones of the
//   mesh, a primitive's BONES those of the primitive;
// - BONE "name": the mesh moves rigidly with that bone; its primitives are
//   placed relative to the bone unless SPACE is "model";
// - neither: a static mesh in model space.
// PRIMITIVES: SHAPE box | sphere | cylinder | capsule | plane, POS, ROT or
// ANGLES, SIZE { X Y Z } (full extents, default 1), SUBDIVISIONS (1..16,
// default 2), MATERIAL, COLOR (vertex colour; the mesh gets a colour stream
// when any primitive has one, others are white), BONES.
//
// Every key is checked: an unknown key, a value of the wrong kind or out of
// range, a dangling name, a mesh beyond the 16-bit index limits or a model of
// more than kMaxModelVertices vertices refuses the recipe with a message
// naming the place.
//
// Texture-coordinate sets: every mesh carries set 0 (the primitives' own
// coordinates) and copies of it up to the highest SET any texture generator
// of the model reads. Meshes that are not skinned also carry set 1, their
// lightmap coordinates (see LightmapUnwrap.h): one non-overlapping place in
// the unit square per triangle, which a generator reading SET 1 gets too.

#include "tools/assetlib/MeshWriter.h"
#include "tools/assetlib/ModelWriter.h"
#include "tools/assetlib/Primitives.h"
#include "tools/assetlib/ProceduralImage.h"

#include <cstdint>
#include <string>
#include <vector>

class CDefBlock;

namespace ModelKit
{
// Material render flags and mesh flags the recipe names.
constexpr uint32_t kMaterialNoCull = 0x01;
constexpr uint32_t kMaterialAlphaTest = 0x02;
constexpr uint32_t kMaterialNoDepthWrite = 0x04;
constexpr uint32_t kMaterialDepthAlways = 0x08;
constexpr uint32_t kMaterialBlend = 0x10;
constexpr uint32_t kMaterialSpecular = 0x20;
constexpr uint32_t kMaterialAmbient = 0x40;
constexpr uint32_t kMeshSkinned = 0x01;
constexpr uint32_t kMeshUnlit = 0x02;
constexpr uint32_t kMeshNoFog = 0x04;
constexpr uint32_t kMeshFullSkin = 0x10;

constexpr uint32_t kMaxBones = 256; // bone indices are bytes
constexpr uint32_t kMaxNameLength = 63;
constexpr uint32_t kMaxMaterialTextures = 8;
constexpr uint32_t kMaxMaterialType = 35;
constexpr uint32_t kMaxMeshVertices = 65535; // 16-bit indices
constexpr uint32_t kMaxPartIndices = 65535;  // the index count in the buffer's header is 16-bit
constexpr uint32_t kMaxModelVertices = 1u << 20;
constexpr uint32_t kLightmapTexCoordSet = 1; // where the lightmap stage reads

struct SRecipeBone
{
    std::string name;
    int32_t parent = -1;
    SPose local;
};

struct SRecipeTexture
{
    std::string name;
    uint32_t sourceSet = 0;
    uint32_t kind = 0;
    float params[4] = {0, 0, 0, 0};
};

struct SRecipeMaterial
{
    std::string name;
    uint32_t type = 1;
    uint32_t blendSrc = 1, blendDst = 0;
    uint32_t renderFlags = 0;
    SColor4 specular, ambient;
    uint8_t alphaRef = 0;
    uint32_t drawOrder = 0;
    std::vector<SRecipeTexture> textures;
};

struct SRecipePrimitive
{
    SPrimitiveDesc shape;
    int32_t material = -1; // -1: the mesh's
    bool hasColor = false;
    SColor4 color;
    std::vector<int32_t> bones; // skin candidates; empty: the mesh's
};

struct SRecipeMesh
{
    std::string name;
    int32_t bone = -1;
    bool skinned = false;
    bool modelSpace = false; // rigid meshes: primitives placed in model space
    uint32_t flags = 0;      // unlit, no_fog, full_skin
    int32_t material = 0;
    std::vector<int32_t> skinBones; // empty: every bone
    float falloff = 4.0f;
    float minWeight = 0.05f;
    std::vector<SRecipePrimitive> primitives;
};

struct SRecipeImage
{
    std::string name;
    SImageDesc desc;
    bool mipmaps = true;
    bool clamp = false;
};

struct SModelRecipe
{
    uint32_t linkId = 0;
    std::vector<SRecipeBone> bones;
    std::vector<SRecipeImage> images;
    std::vector<SRecipeMaterial> materials;
    std::vector<SRecipeMesh> meshes;
};

bool ReadModelRecipe(const CDefBlock& recipe, SModelRecipe* out, std::string* error);

// A variant of another model: its recipe holds *LIKE "Base" (the base
// recipe's name, read by the caller), IMAGES and MATERIALS only. It keeps
// the base's link id, bones and meshes (so the base's animation clips fit
// it) and dresses them differently: each of its materials replaces the
// base's material of the same name (a name the base lacks refuses the
// variant); its images replace the base's in the recipe, which then writes
// the variant's pictures only.
bool ApplyModelVariant(const CDefBlock& variant, SModelRecipe* model, std::string* error);

// Up to four bone influences, strongest first; unused slots are bone 0 with
// weight 0. The weights of the used slots add up to 1.
struct SSkinInfluence
{
    uint32_t count = 0;
    uint8_t bones[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};
};

// A bone as the skinning sees it: the segment from its model-space position
// to the mean position of its children (a point when it has none).
struct SSkinSegment
{
    SVector3 head, tail;
};
std::vector<SSkinSegment> ComputeSkinSegments(const std::vector<SPose>& modelPoses,
                                              const std::vector<int32_t>& parents);
// candidates: bone indices to choose from (empty: every bone).
SSkinInfluence ComputeSkinInfluence(SVector3 position, const std::vector<SSkinSegment>& segments,
                                    const std::vector<int32_t>& candidates, float falloff, float minWeight);

// The model-space bind pose of every recipe bone.
std::vector<SPose> ComputeModelPoses(const std::vector<SRecipeBone>& bones);

// Everything the .mdl file is made of, before it is serialised.
struct SBuiltModel
{
    SModelDesc model; // link id and bones; records filled by WriteBuiltModel
    SMultiMaterialDesc materials;
    std::vector<SMeshDesc> meshes;
};

// Geometry, skin weights, parts and material records from a checked recipe.
// Fails (with a message) only on limits the reader cannot see: vertex and
// index counts of whole meshes.
bool BuildModelFromRecipe(const SModelRecipe& recipe, SBuiltModel* out, std::string* error);
// The .mdl file.
std::vector<uint8_t> WriteBuiltModel(const SBuiltModel& built);

// The .tex file of one recipe image.
std::vector<uint8_t> BuildRecipeImage(const SRecipeImage& image);
} // namespace ModelKit
