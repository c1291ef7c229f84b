/*
 * Serializes a model description into a model resource. The body holds the bone table, with each
 * bone's local and model-space bind transforms and its child range, then the shared child list and
 * a mesh count with one zero word per mesh; it is padded to 32 bytes and put behind a resource
 * header that records only the body size. The material block and the mesh blocks follow as raw
 * bytes. When the description does not override them, child ranges come from BuildChildList and
 * bind poses from ComputeBindModelPoses. ValidateModelDesc checks the same ranges that BuildModel
 * writes, so it should be called on a description before it is built.
 */
#include "tools/assetlib/ModelWriter.h"

#include "core/filesystem/ResourceHeader.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "tools/assetlib/ByteWriter.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kModelType = 3;
constexpr size_t kBoneNameSize = 64;

void PutTransform(std::vector<uint8_t>& out, const SModelTransform& t)
{
    for (float f : t.position)
        PutF32(out, f);
    for (float f : t.rotation)
        PutF32(out, f);
    for (float f : t.scale)
        PutF32(out, f);
}

Math::SQuat ToQuat(const float q[4])
{
    Math::SQuat r;
    r.x = q[0], r.y = q[1], r.z = q[2], r.w = q[3];
    return r;
}
} // namespace

// Applies b inside a: b's position is scaled by a's scale, rotated by a's rotation and offset by
// a's position; scales multiply per axis; rotations multiply and are renormalized. Example: a at
// (0,1,0) turned 90° about z, b at (1,0,0) gives (0,2,0).
SModelTransform ComposeModelTransforms(const SModelTransform& a, const SModelTransform& b)
{
    SModelTransform r;
    float scaled[3] = {b.position[0] * a.scale[0], b.position[1] * a.scale[1], b.position[2] * a.scale[2]};
    const Math::SVector3 rotated =
        Math::RotateBySandwich(ToQuat(a.rotation), Math::V3(scaled[0], scaled[1], scaled[2]));
    const float offset[3] = {rotated.x, rotated.y, rotated.z};
    for (int i = 0; i < 3; ++i)
    {
        r.position[i] = a.position[i] + offset[i];
        r.scale[i] = a.scale[i] * b.scale[i];
    }
    Math::SQuat q = ToQuat(a.rotation) * ToQuat(b.rotation);
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion is left as it is rather than divided by zero.
    if (len > 0) q.x /= len, q.y /= len, q.z /= len, q.w /= len;
    r.rotation[0] = q.x;
    r.rotation[1] = q.y;
    r.rotation[2] = q.z;
    r.rotation[3] = q.w;
    return r;
}

// Groups child bone numbers by parent, in parent order and child order within each group. Example:
// parents {-1,0,0,1} give list {1,2,3}, first {0,2,3,3}, count {2,1,0,0}.
void BuildChildList(const std::vector<SModelBone>& bones, std::vector<uint32_t>& list,
                    std::vector<uint32_t>& first, std::vector<uint32_t>& count)
{
    list.clear();
    first.assign(bones.size(), 0);
    count.assign(bones.size(), 0);
    for (size_t b = 0; b < bones.size(); ++b)
    {
        first[b] = uint32_t(list.size());
        for (size_t c = 0; c < bones.size(); ++c)
            if (bones[c].parent >= 0 && size_t(bones[c].parent) == b) list.push_back(uint32_t(c));
        count[b] = uint32_t(list.size()) - first[b];
    }
}

// An explicit bindModel wins; otherwise a pose is composed from an earlier parent's pose, and a
// bone with no earlier parent uses its local transform.
std::vector<SModelTransform> ComputeBindModelPoses(const std::vector<SModelBone>& bones)
{
    std::vector<SModelTransform> poses(bones.size());
    for (size_t b = 0; b < bones.size(); ++b)
    {
        const SModelBone& bone = bones[b];
        if (bone.hasBindModel)
            poses[b] = bone.bindModel;
        else if (bone.parent >= 0 && size_t(bone.parent) < b)
            poses[b] = ComposeModelTransforms(poses[size_t(bone.parent)], bone.bindLocal);
        else
            poses[b] = bone.bindLocal;
    }
    return poses;
}

std::vector<uint8_t> BuildModel(const SModelDesc& desc)
{
    std::vector<uint32_t> list, first, count;
    BuildChildList(desc.bones, list, first, count);
    // An override replaces the list but not the per-bone ranges, unless those bones override them
    // too.
    if (desc.overrideChildList) list = desc.childList;
    std::vector<SModelTransform> poses = ComputeBindModelPoses(desc.bones);

    std::vector<uint8_t> body;
    Put32(body, uint32_t(desc.bones.size()));
    for (size_t b = 0; b < desc.bones.size(); ++b)
    {
        const SModelBone& bone = desc.bones[b];
        char name[kBoneNameSize] = {};
        // Names are cut at 64 bytes and zero-padded; a name of 64 bytes or more has no terminator.
        std::memcpy(name, bone.name.data(),
                    bone.name.size() < kBoneNameSize ? bone.name.size() : kBoneNameSize);
        body.insert(body.end(), name, name + kBoneNameSize);
        Put32(body, 0);
        PutTransform(body, bone.bindLocal);
        PutTransform(body, poses[b]);
        // A parent of -1 is stored as all ones.
        Put32(body, uint32_t(bone.parent));
        Put32(body, bone.overrideChildren ? bone.firstChild : first[b]);
        Put32(body, bone.overrideChildren ? bone.childCount : count[b]);
    }
    Put32(body, uint32_t(list.size()));
    for (uint32_t c : list)
        Put32(body, c);
    uint32_t meshCount = desc.overrideMeshCount ? desc.meshCount : uint32_t(desc.meshes.size());
    Put32(body, meshCount);
    // A mesh count override can exceed the real meshes; zero words are written only for meshes
    // that exist, up to the count.
    for (size_t i = 0; i < desc.meshes.size() && i < meshCount; ++i)
        Put32(body, 0);
    // Rounds the body up to 32 bytes, for example 100 to 128; the header records this padded size.
    body.resize((body.size() + 31) / 32 * 32, 0);

    std::vector<uint8_t> out(kResourceHeaderSize);
    WriteResourceHeader(out.data(), kModelType, uint32_t(body.size()), desc.linkId);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), desc.multiMaterial.begin(), desc.multiMaterial.end());
    for (const auto& mesh : desc.meshes)
        out.insert(out.end(), mesh.begin(), mesh.end());
    return out;
}

std::string ValidateModelDesc(const SModelDesc& desc)
{
    const auto& bones = desc.bones;
    for (size_t b = 0; b < bones.size(); ++b)
        if (bones[b].parent < -1 || (bones[b].parent >= 0 && size_t(bones[b].parent) >= b))
            return "bone " + std::to_string(b) + " (" + bones[b].name + "): parent " +
                   std::to_string(bones[b].parent) + " is not an earlier bone";
    // Check what BuildModel writes.
    std::vector<uint32_t> list, first, count;
    BuildChildList(bones, list, first, count);
    if (desc.overrideChildList) list = desc.childList;
    for (size_t b = 0; b < bones.size(); ++b)
    {
        uint32_t start = bones[b].overrideChildren ? bones[b].firstChild : first[b];
        // The end is computed in 64 bits so that a large start plus count cannot wrap.
        uint64_t end = uint64_t(start) + (bones[b].overrideChildren ? bones[b].childCount : count[b]);
        // An empty range passes whatever its start.
        if (end > start && end > list.size())
            return "bone " + std::to_string(b) + " (" + bones[b].name + "): child range ends at " +
                   std::to_string(end) + ", beyond the child list of " + std::to_string(list.size());
        for (uint64_t i = start; i < end; ++i)
            if (list[i] >= bones.size())
                return "bone " + std::to_string(b) + " (" + bones[b].name + "): child list entry " +
                       std::to_string(list[i]) + " is not a bone of the model";
    }
    // An empty string means the description passed every check.
    return {};
}

// Bones are copied as they are; materials and meshes are encoded into the byte blocks BuildModel
// appends.
SModelDesc MakeModelDesc(const SModelSource& source)
{
    SModelDesc desc;
    desc.linkId = source.linkId;
    desc.bones = source.bones;
    AppendMultiMaterial(desc.multiMaterial, source.materials);
    for (const SMeshDesc& mesh : source.meshes)
    {
        desc.meshes.emplace_back();
        AppendMesh(desc.meshes.back(), mesh);
    }
    return desc;
}

std::vector<uint8_t> BuildModelFromSource(const SModelSource& source)
{
    return BuildModel(MakeModelDesc(source));
}

// A fixed sample: a four-bone chain Root, Spine, Arm, Hand, a skinned strip and a cube, two
// identical materials and one texture.
SModelSource MakeTestModelSource()
{
    SModelSource source;
    source.linkId = 0x600D;
    const float half = std::sqrt(0.5f);
    SModelBone root, spine, arm, hand;
    root.name = "Root";
    spine.name = "Spine";
    spine.parent = 0;
    spine.bindLocal.position[1] = 1;
    arm.name = "Arm";
    arm.parent = 1;
    arm.bindLocal.position[1] = 1;
    // sqrt(0.5) in z and w is a quaternion turning Arm 90° about the z axis.
    arm.bindLocal.rotation[2] = half;
    arm.bindLocal.rotation[3] = half;
    hand.name = "Hand";
    hand.parent = 2;
    hand.bindLocal.position[0] = 1;
    source.bones = {root, spine, arm, hand};

    SMeshDesc skinned;
    skinned.flags = 0x01;
    SVertexArrays& v = skinned.vertices;
    v.format = kVertexPosition | kVertexBoneIndices | kVertexBoneWeights | kVertexNormal | kVertexTexCoord0;
    v.vertexCount = 8;
    const uint8_t bones[4][4] = {{1, 0, 0, 0}, {1, 2, 0, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
    const float weights[4][4] = {
        {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.2f, 0.3f, 0.5f, 0}, {0.25f, 0.25f, 0.25f, 0.25f}};
    // Row r of the strip uses r + 1 influences, so the rows already form the runs that extra
    // describes, two vertices each.
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t side = 0; side < 2; ++side)
        {
            v.positions.insert(v.positions.end(), {side ? 0.5f : -0.5f, float(row), 0.0f});
            v.normals.insert(v.normals.end(), {0.0f, 0.0f, 1.0f});
            v.boneIndices.insert(v.boneIndices.end(), bones[row], bones[row] + 4);
            v.boneWeights.insert(v.boneWeights.end(), weights[row], weights[row] + 4);
            v.texCoords[0].insert(v.texCoords[0].end(), {float(side), float(row) / 3.0f});
        }
    skinned.extra = {0, 2, 2, 2, 4, 2, 6, 2};
    SMeshPartDesc strip;
    strip.materialIndex = 0;
    strip.indices.indices = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5, 4, 7, 5, 4, 6, 7};
    skinned.parts = {strip};
    ComputeMeshBounds(skinned);

    SMeshDesc cube;
    cube.materialSlot = 3;
    SVertexArrays& c = cube.vertices;
    c.format = kVertexPosition | kVertexNormal | kVertexTexCoord0;
    c.vertexCount = 8;
    for (uint32_t i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i pick the sign of x, y and z, so the eight corners are enumerated
        // and each normal points outward from the center.
        float x = i & 1 ? 0.25f : -0.25f, y = i & 2 ? 0.25f : -0.25f, z = i & 4 ? 0.25f : -0.25f;
        c.positions.insert(c.positions.end(), {x, y, z});
        float n = std::sqrt(x * x + y * y + z * z);
        c.normals.insert(c.normals.end(), {x / n, y / n, z / n});
        c.texCoords[0].insert(c.texCoords[0].end(), {float(i & 1), float((i >> 1) & 1)});
    }
    SMeshPartDesc faces;
    faces.materialIndex = 1;
    faces.indices.indices = {0, 3, 2, 0, 1, 3, 4, 7, 5, 4, 6, 7, 0, 5, 1, 0, 4, 5,
                             2, 7, 6, 2, 3, 7, 0, 6, 4, 0, 2, 6, 1, 7, 3, 1, 5, 7};
    cube.parts = {faces};
    ComputeMeshBounds(cube);
    source.meshes = {skinned, cube};

    SMaterialDesc material;
    material.type = 1;
    material.textureCount = 1;
    source.materials.materials = {material, material};
    STextureRefDesc texture;
    texture.name = "Textures/ModelTest.tex";
    source.materials.textures = {texture};
    return source;
}
