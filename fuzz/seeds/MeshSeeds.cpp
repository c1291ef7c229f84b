// Seeds for the geometry fuzzer: multi-material and mesh records (with their
// nested buffers) and stand-alone buffer records made by our own writer.

#include "fuzz/seeds/Seeds.h"
#include "tools/assetlib/MeshWriter.h"

namespace
{
// Two materials: the first uses one texture. The second uses textures 1 and 2 of a list in which
// the base texture appears twice.
SMultiMaterialDesc Materials()
{
    SMultiMaterialDesc desc;
    SMaterialDesc plain;
    plain.textureCount = 1;
    SMaterialDesc layered;
    layered.type = 3;
    layered.renderFlags = 0x62;
    layered.alphaRef = 128;
    layered.specular = PackColor(1, 1, 1, 1);
    layered.ambient = PackColor(0.5f, 0.5f, 0.5f, 1);
    layered.firstTexture = 1;
    layered.textureCount = 2;
    desc.materials = {plain, layered};
    STextureRefDesc base;
    base.name = "Textures/Base.tex";
    STextureRefDesc detail;
    detail.name = "Textures/Detail.tex";
    detail.sourceSet = 1;
    detail.kind = 1;
    detail.params[0] = 0.5f;
    desc.textures = {base, base, detail};
    return desc;
}

void WriteMeshSeeds(CSeedWriter& out)
{
    std::vector<uint8_t> bytes;
    AppendMultiMaterial(bytes, Materials());
    AppendMesh(bytes, MakeTestQuadMesh(0x132, 1));
    out.Add("material-and-quad", bytes);

    bytes.clear();
    SMeshDesc skinned = MakeTestQuadMesh(0x01E, 0);
    skinned.flags = 0x01;
    // Sixteen bone indices and weights, all indices 0, with a weight of 1 in every fourth slot.
    skinned.vertices.boneIndices.assign(16, 0);
    skinned.vertices.boneWeights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    skinned.extra = {0, 4, 4, 0, 4, 0, 4, 0};
    // -1 sets the mesh's material slot to a negative value.
    skinned.materialSlot = -1;
    // The second part copies the first, then switches to material 1 and a four-index list.
    SMeshPartDesc second = skinned.parts[0];
    second.materialIndex = 1;
    second.indices.primitive = 0xA8;
    second.indices.indices = {0, 1, 1, 2};
    skinned.parts.push_back(second);
    AppendMesh(bytes, skinned);
    out.Add("skinned-two-parts", bytes);

    bytes.clear();
    // The same vertex arrays are written once as an interleaved buffer and once as a plain buffer.
    SVertexArrays vertices = MakeTestQuadMesh(0xF32, 1).vertices;
    AppendInterleavedVertexBuffer(bytes, vertices);
    AppendVertexBuffer(bytes, vertices);
    SIndexBufferDesc strip;
    strip.primitive = 0x98;
    strip.indices = {0, 1, 3, 2};
    AppendIndexBuffer(bytes, strip);
    SPrimitiveBufferDesc quads;
    quads.format = 0x122;
    // Two raw blocks of 4*24 and 8*24 bytes, filled with 7 and 9.
    quads.blocks.push_back(std::vector<uint8_t>(4 * 24, 7));
    quads.blocks.push_back(std::vector<uint8_t>(8 * 24, 9));
    AppendPrimitiveBuffer(bytes, quads);
    out.Add("buffers", bytes);

    bytes.clear();
    // Default descriptions produce the smallest material and mesh records the writer emits.
    AppendMultiMaterial(bytes, SMultiMaterialDesc());
    AppendMesh(bytes, SMeshDesc());
    out.Add("empty", bytes);
}
} // namespace

HALCYRA_FUZZ_SEEDS("mesh_fuzz", WriteMeshSeeds);
