// From a checked model recipe to the records of a `.mdl` file: primitives
// placed in their mesh's space, skin weights from bone distances, vertices
// grouped by influence count, triangles grouped into one part per material.

#include "tools/assetlib/ModelRecipe.h"
#include "tools/assetlib/LightmapUnwrap.h"
#include "tools/assetlib/TexWriter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ModelKit
{
namespace
{
// Clamps the projection of p onto head-to-tail to the segment and measures to that point. Example:
// head (0,0,0), tail (0,2,0), p (1,3,0) gives t = 6/4 = 1.5, clamped to 1, so the closest point is
// (0,2,0) and the distance is sqrt(2).
float DistanceToSegment(SVector3 p, const SSkinSegment& s)
{
    const SVector3 axis = s.tail - s.head;
    const float lengthSquared = Dot(axis, axis);
    // A zero-length segment, as for a leaf bone whose tail is its head, gives t = 0, which is
    // simply the distance to the head.
    float t = lengthSquared > 0 ? Dot(p - s.head, axis) / lengthSquared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return Length(p - (s.head + axis * t));
}

// Only position and rotation are copied; scale keeps whatever default SModelTransform gives it.
SModelTransform ToTransform(const SPose& pose)
{
    SModelTransform t;
    t.position[0] = pose.position.x, t.position[1] = pose.position.y, t.position[2] = pose.position.z;
    t.rotation[0] = pose.rotation.x, t.rotation[1] = pose.rotation.y, t.rotation[2] = pose.rotation.z;
    t.rotation[3] = pose.rotation.w;
    return t;
}

uint32_t PackRecipeColor(const SColor4& c)
{
    return PackColor(c.r, c.g, c.b, c.a);
}

// One gathered vertex: the attributes written to the mesh, plus the skin influence used for
// sorting and for the bone arrays.
struct SMeshVertex
{
    SVector3 position, normal;
    SVector2 uv;
    uint8_t color[4];
    SSkinInfluence influence;
};

// Vertices and per-triangle materials of one recipe mesh, in the mesh's space.
void GatherMesh(const SRecipeMesh& mesh, const std::vector<SPose>& poses,
                const std::vector<SSkinSegment>& segments, std::vector<SMeshVertex>& vertices,
                std::vector<uint32_t>& indices, std::vector<int32_t>& triangleMaterials)
{
    // Only a mesh attached to a bone whose primitives are given in model space is moved into that
    // bone's space, through the inverse of the bone's model pose. Any other mesh keeps the
    // primitive's own coordinates.
    const bool toBone = mesh.bone >= 0 && mesh.modelSpace;
    const SPose boneFromModel = toBone ? InversePose(poses[size_t(mesh.bone)]) : SPose();
    for (const SRecipePrimitive& p : mesh.primitives)
    {
        const SPrimitiveMesh shape = BuildPrimitive(p.shape);
        // Primitive indices are local to the primitive, so they are offset by the number of
        // vertices already gathered.
        const uint32_t base = uint32_t(vertices.size());
        // A primitive's own bone list replaces the mesh's list; both empty means every bone is
        // considered.
        const std::vector<int32_t>& candidates = p.bones.empty() ? mesh.skinBones : p.bones;
        const SColor4 white;
        const SColor4& c = p.hasColor ? p.color : white;
        for (size_t i = 0; i < shape.positions.size(); ++i)
        {
            SMeshVertex v;
            v.position = toBone ? TransformPoint(boneFromModel, shape.positions[i]) : shape.positions[i];
            v.normal = toBone ? Rotate(boneFromModel.rotation, shape.normals[i]) : shape.normals[i];
            v.uv = shape.uvs[i];
            // Byte k takes bits 8k to 8k+7 of the packed value, so the low byte is stored first.
            const uint32_t packed = PackRecipeColor(c);
            for (int k = 0; k < 4; ++k)
                v.color[k] = uint8_t(packed >> (8 * k));
            // Vertices of a static mesh keep a default-constructed influence.
            if (mesh.skinned)
                v.influence =
                    ComputeSkinInfluence(v.position, segments, candidates, mesh.falloff, mesh.minWeight);
            vertices.push_back(v);
        }
        for (uint32_t index : shape.indices)
            indices.push_back(base + index);
        // A negative primitive material means "use the mesh material".
        const int32_t material = p.material >= 0 ? p.material : mesh.material;
        // One material entry per triangle, so triangle t owns indices 3t to 3t+2.
        triangleMaterials.insert(triangleMaterials.end(), shape.indices.size() / 3, material);
        // Past the limit the mesh is refused anyway: stop before a hostile
        // recipe of thousands of fine spheres takes all memory.
        if (vertices.size() > kMaxMeshVertices) return;
    }
}

// Meshes are numbered from 1 in messages, with the name in parentheses when present.
std::string MeshLabel(size_t index, const SRecipeMesh& mesh)
{
    return "mesh " + std::to_string(index + 1) + (mesh.name.empty() ? "" : " (" + mesh.name + ")") + ": ";
}

// Gathers the mesh, unwraps lightmap coordinates for static meshes, orders skinned vertices by
// influence count, writes the vertex arrays in that order, and splits triangles into parts by
// material. It returns false with a message when the vertex or part-index limit is passed.
bool BuildMesh(const SModelRecipe& recipe, size_t meshIndex, const std::vector<SPose>& poses,
               const std::vector<SSkinSegment>& segments, uint32_t texCoordSets, SMeshDesc* out,
               std::string* error)
{
    const SRecipeMesh& mesh = recipe.meshes[meshIndex];
    std::vector<SMeshVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<int32_t> triangleMaterials;
    GatherMesh(mesh, poses, segments, vertices, indices, triangleMaterials);
    // Static meshes carry their lightmap coordinates in set 1, where the
    // lightmap stage reads them; charts split the vertices they share.
    std::vector<SVector2> lightmapUvs;
    // A mesh already past the limit is not unwrapped, because it is refused just below.
    if (!mesh.skinned && vertices.size() <= kMaxMeshVertices)
    {
        std::vector<SVector3> positions;
        positions.reserve(vertices.size());
        for (const SMeshVertex& s : vertices)
            positions.push_back(s.position);
        SLightmapUnwrap unwrap = UnwrapLightmap(positions, indices);
        std::vector<SMeshVertex> split;
        split.reserve(unwrap.sourceVertex.size());
        // Each vertex of the unwrap names the gathered vertex it copies, so a shared vertex on a
        // chart seam becomes several vertices.
        for (uint32_t source : unwrap.sourceVertex)
            split.push_back(vertices[source]);
        vertices = std::move(split);
        indices = std::move(unwrap.indices);
        lightmapUvs = std::move(unwrap.uvs);
        // The count is raised for this mesh only, since the argument is a copy.
        texCoordSets = std::max(texCoordSets, 2u);
    }
    if (vertices.size() > kMaxMeshVertices)
    {
        if (error)
            *error = MeshLabel(meshIndex, mesh) + "more than " + std::to_string(kMaxMeshVertices) +
                     " vertices (use fewer SUBDIVISIONS or split the mesh)";
        return false;
    }

    // Skinned vertices go in runs of one, two, three and four influences:
    // the skinning reads each run with that many weights.
    std::vector<uint32_t> order(vertices.size());
    std::iota(order.begin(), order.end(), 0u);
    // A stable sort keeps the gathered order inside each influence count, and static meshes keep
    // the identity order.
    if (mesh.skinned)
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b)
                         { return vertices[a].influence.count < vertices[b].influence.count; });
    // newIndex is the inverse of order: old vertex number to its written position, used to remap
    // the part indices.
    std::vector<uint32_t> newIndex(vertices.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        newIndex[order[i]] = i;

    SMeshDesc& m = *out;
    m = SMeshDesc();
    m.materialSlot = mesh.bone;
    m.flags = mesh.flags | (mesh.skinned ? kMeshSkinned : 0u);
    // Color is written for the whole mesh if any primitive sets one; the others then get the
    // packed default SColor4.
    const bool colored = std::any_of(mesh.primitives.begin(), mesh.primitives.end(),
                                     [](const SRecipePrimitive& p) { return p.hasColor; });
    SVertexArrays& v = m.vertices;
    v.format = kVertexPosition | kVertexNormal | (colored ? kVertexColor : 0u) |
               (mesh.skinned ? kVertexBoneIndices | kVertexBoneWeights : 0u);
    // The texture coordinate flags are taken as consecutive bits starting at kVertexTexCoord0.
    for (uint32_t set = 0; set < texCoordSets; ++set)
        v.format |= kVertexTexCoord0 << set;
    v.vertexCount = uint32_t(vertices.size());
    for (uint32_t i : order)
    {
        const SMeshVertex& s = vertices[i];
        v.positions.insert(v.positions.end(), {s.position.x, s.position.y, s.position.z});
        v.normals.insert(v.normals.end(), {s.normal.x, s.normal.y, s.normal.z});
        for (uint32_t set = 0; set < texCoordSets; ++set)
        {
            // i is the vertex's number before sorting, which matches lightmapUvs because the
            // unwrap and the sort never happen on the same mesh.
            const SVector2 uv = set == kLightmapTexCoordSet && !lightmapUvs.empty() ? lightmapUvs[i] : s.uv;
            v.texCoords[set].insert(v.texCoords[set].end(), {uv.x, uv.y});
        }
        if (colored) v.colors.insert(v.colors.end(), s.color, s.color + 4);
        if (mesh.skinned)
        {
            v.boneIndices.insert(v.boneIndices.end(), s.influence.bones, s.influence.bones + 4);
            v.boneWeights.insert(v.boneWeights.end(), s.influence.weights, s.influence.weights + 4);
        }
    }
    if (mesh.skinned)
    {
        // extra holds (first, count) pairs for counts 1 to 4. Example: 3 one-influence and 5
        // two-influence vertices give {0,3, 3,5, 8,0, 8,0}.
        uint32_t first = 0;
        for (uint32_t count = 1; count <= 4; ++count)
        {
            uint32_t run =
                uint32_t(std::count_if(vertices.begin(), vertices.end(),
                                       [&](const SMeshVertex& s) { return s.influence.count == count; }));
            m.extra[(count - 1) * 2] = first;
            m.extra[(count - 1) * 2 + 1] = run;
            first += run;
        }
    }

    // One part per material, in the order the materials are first used.
    std::vector<int32_t> partMaterials;
    // Linear search per triangle; material counts are small, and first-use order keeps the output
    // stable.
    for (int32_t material : triangleMaterials)
        if (std::find(partMaterials.begin(), partMaterials.end(), material) == partMaterials.end())
            partMaterials.push_back(material);
    for (int32_t material : partMaterials)
    {
        SMeshPartDesc part;
        part.materialIndex = uint32_t(material);
        // Each part rescans every triangle, keeping triangle order within the part and rewriting
        // indices to the sorted vertex positions.
        for (size_t t = 0; t < triangleMaterials.size(); ++t)
            if (triangleMaterials[t] == material)
                for (int k = 0; k < 3; ++k)
                    part.indices.indices.push_back(newIndex[indices[t * 3 + size_t(k)]]);
        // The limit is checked per part after it is filled, so one oversized material refuses the
        // whole mesh.
        if (part.indices.indices.size() > kMaxPartIndices)
        {
            if (error)
                *error = MeshLabel(meshIndex, mesh) + "material \"" +
                         recipe.materials[size_t(material)].name + "\" has " +
                         std::to_string(part.indices.indices.size()) + " indices, more than " +
                         std::to_string(kMaxPartIndices) + " (use fewer SUBDIVISIONS or split the mesh)";
            return false;
        }
        m.parts.push_back(part);
    }
    // Bounds are taken after the vertex arrays are final.
    ComputeMeshBounds(m);
    return true;
}
} // namespace

// A parent counts only if it comes earlier in the list; a bone without one uses its local pose as
// its model pose.
std::vector<SPose> ComputeModelPoses(const std::vector<SRecipeBone>& bones)
{
    std::vector<SPose> poses;
    for (const SRecipeBone& bone : bones)
    {
        const bool hasParent = bone.parent >= 0 && size_t(bone.parent) < poses.size();
        poses.push_back(hasParent ? ComposePose(poses[size_t(bone.parent)], bone.local) : bone.local);
    }
    return poses;
}

// A bone's segment runs from its position to the average position of its children; a leaf gets a
// zero-length segment at its head. Example: children at (0,2,0) and (2,0,0) give a tail at
// (1,1,0). Bones past the end of parents count as roots.
std::vector<SSkinSegment> ComputeSkinSegments(const std::vector<SPose>& modelPoses,
                                              const std::vector<int32_t>& parents)
{
    std::vector<SSkinSegment> segments(modelPoses.size());
    std::vector<uint32_t> children(modelPoses.size(), 0);
    std::vector<SVector3> childSum(modelPoses.size());
    for (size_t i = 0; i < modelPoses.size(); ++i)
    {
        segments[i].head = modelPoses[i].position;
        const int32_t parent = i < parents.size() ? parents[i] : -1;
        if (parent >= 0 && size_t(parent) < modelPoses.size())
        {
            ++children[size_t(parent)];
            childSum[size_t(parent)] = childSum[size_t(parent)] + modelPoses[i].position;
        }
    }
    for (size_t i = 0; i < segments.size(); ++i)
        segments[i].tail = children[i] ? childSum[i] * (1.0f / float(children[i])) : segments[i].head;
    return segments;
}

// Weights each candidate bone by inverse distance to its segment, keeps at most the four
// strongest, drops the weak tail, and normalizes the rest to sum to 1. With no usable candidate it
// returns a default influence.
SSkinInfluence ComputeSkinInfluence(SVector3 position, const std::vector<SSkinSegment>& segments,
                                    const std::vector<int32_t>& candidates, float falloff, float minWeight)
{
    struct SCandidate
    {
        uint32_t bone;
        float weight;
    };
    std::vector<SCandidate> found;
    // Bones outside the segment list or at or above kMaxBones are ignored, as are negative
    // candidates below.
    auto consider = [&](uint32_t bone)
    {
        if (bone >= segments.size() || bone >= kMaxBones) return;
        const float d = DistanceToSegment(position, segments[bone]);
        // The 0.01 keeps a vertex on a segment finite. With falloff 2, distance 0 gives 10000 and
        // distance 1 gives about 0.98.
        found.push_back({bone, 1.0f / std::pow(d + 0.01f, falloff)});
    };
    if (candidates.empty())
        for (uint32_t b = 0; b < segments.size(); ++b)
            consider(b);
    else
        for (int32_t b : candidates)
            if (b >= 0) consider(uint32_t(b));
    SSkinInfluence out;
    if (found.empty()) return out;
    // Strongest first; equal weights by bone order, so the result never
    // depends on the order of the candidate list.
    std::sort(found.begin(), found.end(),
              [](const SCandidate& a, const SCandidate& b)
              { return a.weight != b.weight ? a.weight > b.weight : a.bone < b.bone; });
    // Truncating before the minWeight test makes the threshold relative to the total of the top
    // four only.
    found.resize(std::min<size_t>(found.size(), 4));
    float total = 0.0f;
    for (const SCandidate& c : found)
        total += c.weight;
    // The strongest influence is at least 1/4 of the total, so with minWeight
    // at most 1/4 at least one influence always stays.
    size_t kept = 0;
    // The list is sorted, so the first weight below the threshold ends the run. Example: weights
    // 6, 3, 1 (total 10) with minWeight 0.2 keep 6 and 3, then renormalize to 0.667 and 0.333.
    while (kept < found.size() && (kept == 0 || found[kept].weight / total >= minWeight))
        ++kept;
    found.resize(kept);
    total = 0.0f;
    for (const SCandidate& c : found)
        total += c.weight;
    out.count = uint32_t(found.size());
    float sum = 0.0f;
    for (size_t i = 0; i < found.size(); ++i)
    {
        out.bones[i] = uint8_t(found[i].bone);
        // The last weight takes what the others leave, so they add up to 1.
        out.weights[i] = i + 1 < found.size() ? found[i].weight / total : 1.0f - sum;
        sum += out.weights[i];
    }
    return out;
}

// Builds bones, their segments, materials and meshes into a local model and writes *out only on
// success, so a failure leaves *out as it was.
bool BuildModelFromRecipe(const SModelRecipe& recipe, SBuiltModel* out, std::string* error)
{
    SBuiltModel built;
    const std::vector<SPose> poses = ComputeModelPoses(recipe.bones);
    std::vector<int32_t> parents;
    built.model.linkId = recipe.linkId;
    for (size_t i = 0; i < recipe.bones.size(); ++i)
    {
        SModelBone bone;
        bone.name = recipe.bones[i].name;
        bone.parent = recipe.bones[i].parent;
        bone.bindLocal = ToTransform(recipe.bones[i].local);
        bone.hasBindModel = true;
        bone.bindModel = ToTransform(poses[i]);
        built.model.bones.push_back(bone);
        parents.push_back(bone.parent);
    }
    const std::vector<SSkinSegment> segments = ComputeSkinSegments(poses, parents);

    // Every mesh writes as many coordinate sets as the highest sourceSet of any texture needs,
    // with at least one.
    uint32_t texCoordSets = 1;
    for (const SRecipeMaterial& m : recipe.materials)
    {
        SMaterialDesc d;
        d.name = m.name;
        d.type = m.type;
        d.blendSrc = m.blendSrc;
        d.blendDst = m.blendDst;
        d.renderFlags = m.renderFlags;
        d.specular = PackRecipeColor(m.specular);
        d.ambient = PackRecipeColor(m.ambient);
        d.alphaRef = m.alphaRef;
        d.drawOrder = m.drawOrder;
        // Textures of all materials go into one flat list; each material keeps its start and count
        // there.
        d.firstTexture = int32_t(built.materials.textures.size());
        d.textureCount = uint32_t(m.textures.size());
        for (const SRecipeTexture& t : m.textures)
        {
            STextureRefDesc r;
            r.name = t.name;
            r.sourceSet = t.sourceSet;
            r.kind = t.kind;
            std::copy(t.params, t.params + 4, r.params);
            built.materials.textures.push_back(r);
            texCoordSets = std::max(texCoordSets, t.sourceSet + 1);
        }
        built.materials.materials.push_back(d);
    }

    // Besides the per-mesh limit, the vertex total over all meshes built so far is capped.
    size_t total = 0;
    for (size_t i = 0; i < recipe.meshes.size(); ++i)
    {
        built.meshes.emplace_back();
        if (!BuildMesh(recipe, i, poses, segments, texCoordSets, &built.meshes.back(), error)) return false;
        total += built.meshes.back().vertices.vertexCount;
        if (total > kMaxModelVertices)
        {
            if (error) *error = "the model has more than " + std::to_string(kMaxModelVertices) + " vertices";
            return false;
        }
    }
    *out = std::move(built);
    return true;
}

// The model's own material and mesh bytes are cleared and rebuilt from the built materials and
// meshes before writing.
std::vector<uint8_t> WriteBuiltModel(const SBuiltModel& built)
{
    SModelDesc desc = built.model;
    desc.multiMaterial.clear();
    desc.meshes.clear();
    ::AppendMultiMaterial(desc.multiMaterial, built.materials);
    for (const SMeshDesc& mesh : built.meshes)
    {
        desc.meshes.emplace_back();
        ::AppendMesh(desc.meshes.back(), mesh);
    }
    return BuildModel(desc);
}

// Format, wrap and filter codes are chosen from the alpha, mipmaps and clamp flags of the recipe
// image.
std::vector<uint8_t> BuildRecipeImage(const SRecipeImage& image)
{
    const std::vector<uint8_t> pixels = RenderImage(image.desc);
    STexLayout layout;
    layout.format = image.desc.alpha ? 6 : 5;
    layout.width = image.desc.width;
    layout.height = image.desc.height;
    layout.flags = image.mipmaps ? 1 : 0;
    layout.wrap = image.clamp ? 0 : 1;
    layout.minFilter = image.mipmaps ? 5 : 1;
    layout.magFilter = 1;
    return BuildTex(layout, pixels.data(), pixels.size());
}
} // namespace ModelKit
