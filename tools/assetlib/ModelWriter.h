#pragma once
// Writes `.mdl` model files: the 32-byte resource header of the model type
// (its link id is what animation clips are matched against), the model body,
// then the nested records in the order the game reads them: one
// multi-material record, then every mesh record followed by its own vertex
// and index buffer records.
//
// Model body (little-endian, padded to a multiple of 32):
//   u32 bone count B, B x 160-byte bone records, u32 child list length C,
//   C x u32 child list, u32 mesh count M, M x 4 zero bytes (mesh slots).
// Bone record: 64-byte zero-padded name, 4 unused bytes, bind pose relative
// to the parent (40-byte transform), bind pose in model space (40 bytes),
// i32 parent (-1 for a root), u32 first child (index into the child list),
// u32 child count.
//
// How to use it:
//
//   SModelDesc desc;
//   desc.linkId = 0x1234;                       // shared with the clips of this skeleton
//   SModelBone root;  root.name = "Root";       // parent -1
//   SModelBone arm;   arm.name = "Arm"; arm.parent = 0;
//   arm.bindLocal.position[1] = 1.0f;           // relative to "Root"
//   desc.bones = {root, arm};                   // parents must come before children
//   AppendMultiMaterial(desc.multiMaterial, materialsDesc);   // MeshWriter.h
//   desc.meshes.emplace_back();
//   AppendMesh(desc.meshes.back(), meshDesc);   // mesh record + its buffers
//   // meshDesc.materialSlot = bone index for a rigid mesh, -1 otherwise;
//   // skinned meshes: flags 0x01, format 0x01E (position, bone indices,
//   // bone weights, normal) and extra = the four influence ranges.
//   std::vector<uint8_t> file = BuildModel(desc);
//
// - The model-space bind poses are computed from the parent chain (parent's
//   model pose composed with the bone's local pose) unless a bone sets
//   hasBindModel and gives its own.
// - The child list and every bone's (first child, child count) are derived
//   from the parents: the children of each bone, in bone order, one run per
//   bone. overrideChildList / overrideChildren write given values instead
//   (damaged files for tests and fuzz seeds).
// - A mesh's bone (the material slot of its record, -1 for skinned or static
//   meshes) and its bounding box are part of the mesh record; the game builds
//   the model's bounding box from them at load, so the model body holds no
//   bounds of its own and no surface area (computed on first request).
// - Nothing is validated: whatever the desc says is written, so tests can make
//   the files the game must refuse. ValidateModelDesc reports what the game
//   would refuse in the bone tables (for the tool's error messages).
//
// To read a file back the way the game does (without a GL context), see
// engine/models/ModelInfo.h.

#include "tools/assetlib/MeshWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// A transform record: position, rotation quaternion (x, y, z, w), scale.
// Composition a * b applies b inside a (scale, rotate, translate).
struct SModelTransform
{
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
};

SModelTransform ComposeModelTransforms(const SModelTransform& a, const SModelTransform& b);

struct SModelBone
{
    // Written zero-padded into 64 bytes; longer names are cut at 64 bytes
    // (the game compares at most 64 characters).
    std::string name;
    int32_t parent = -1;
    SModelTransform bindLocal;
    bool hasBindModel = false;
    SModelTransform bindModel;
    // Damage: write these instead of the derived child range.
    bool overrideChildren = false;
    uint32_t firstChild = 0;
    uint32_t childCount = 0;
};

struct SModelDesc
{
    uint32_t linkId = 0;
    std::vector<SModelBone> bones;
    // Damage: write this child list instead of the derived one.
    bool overrideChildList = false;
    std::vector<uint32_t> childList;
    // Complete nested records (header and body each), written after the body.
    std::vector<uint8_t> multiMaterial;
    std::vector<std::vector<uint8_t>> meshes;
    // Damage: write this mesh count instead of meshes.size().
    bool overrideMeshCount = false;
    uint32_t meshCount = 0;
};

// The derived child list and per-bone (first, count) ranges.
void BuildChildList(const std::vector<SModelBone>& bones, std::vector<uint32_t>& list,
                    std::vector<uint32_t>& first, std::vector<uint32_t>& count);

// The model-space bind pose of every bone as BuildModel writes it.
std::vector<SModelTransform> ComputeBindModelPoses(const std::vector<SModelBone>& bones);

std::vector<uint8_t> BuildModel(const SModelDesc& desc);

// Empty when the bone table is sound; otherwise a line naming the first
// problem the game would refuse the model for (a parent that is not an
// earlier bone, a child range outside the child list, a child index outside
// the bone table).
std::string ValidateModelDesc(const SModelDesc& desc);

// A model described by structs: BuildModelFromSource writes the materials and
// meshes with MeshWriter and the rest with BuildModel.
struct SModelSource
{
    uint32_t linkId = 0;
    std::vector<SModelBone> bones;
    SMultiMaterialDesc materials;
    std::vector<SMeshDesc> meshes;
};

SModelDesc MakeModelDesc(const SModelSource& source);
std::vector<uint8_t> BuildModelFromSource(const SModelSource& source);

// The model of tests and seeds (link id 0x600D):
// - bones "Root" (origin), "Spine" (0, 1, 0), "Arm" (0, 1, 0) from Spine,
//   turned 90 degrees about +Z, "Hand" (1, 0, 0) from Arm, so Hand's bind
//   pose in model space is at (0, 3, 0);
// - mesh 0: skinned (flags 0x01, format 0x11E), a strip of four rows of two
//   vertices at y = 0, 1, 2, 3 (x = -0.5 and 0.5, z = 0, normal +Z), row k
//   using k + 1 influences (rows are the four influence ranges), six
//   triangles facing +Z (clockwise seen from +Z in the engine's left-handed
//   view, which the device's handedness flip makes GL's front faces);
//   material 0;
// - mesh 1: a cube of half-size 0.25 around the origin of bone 3 ("Hand"),
//   format 0x112, twelve triangles facing outwards the same way; material 1;
// - two materials of type 1, each with one texture "Textures/ModelTest.tex".
SModelSource MakeTestModelSource();
