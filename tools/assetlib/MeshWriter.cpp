/*
 * Serialises mesh, vertex, index, primitive and material descriptions into resource records, each
 * a header followed by a body zero-padded to a multiple of 32 bytes. Vertex attributes are chosen
 * by bits of a format word and are always emitted in the fixed order of kAttributeFlags, either as
 * separate 32-byte aligned streams or interleaved per vertex. AppendMesh writes the mesh record,
 * then its vertex buffer, then one index buffer per part, in that order. Source arrays that are
 * too short yield zeros rather than an error.
 */
#include "tools/assetlib/MeshWriter.h"

#include "core/filesystem/ResourceHeader.h"
#include "tools/assetlib/ByteWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
// Overwrites four bytes, least significant first, in place; out must already extend past at + 3.
void Poke32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// Values past the end of the array are written as 0, so a short array still yields a record of
// full size.
void PutFloats(std::vector<uint8_t>& out, const std::vector<float>& values, size_t first, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        PutF32(out, first + i < values.size() ? values[first + i] : 0.0f);
}

void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& values, size_t first, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out.push_back(first + i < values.size() ? values[first + i] : 0);
}

// Appends one attribute of one vertex.
void PutAttribute(std::vector<uint8_t>& out, const SVertexArrays& v, uint32_t flag, size_t vertex)
{
    // Per vertex, positions and normals take 3 floats, bone weights 4 floats, and bone indices and
    // colours 4 bytes. Texture set n is kVertexTexCoord0 shifted left by n and takes 2 floats; a
    // flag matching none of these appends nothing.
    switch (flag)
    {
    case kVertexPosition:
        PutFloats(out, v.positions, vertex * 3, 3);
        break;
    case kVertexBoneIndices:
        PutBytes(out, v.boneIndices, vertex * 4, 4);
        break;
    case kVertexBoneWeights:
        PutFloats(out, v.boneWeights, vertex * 4, 4);
        break;
    case kVertexNormal:
        PutFloats(out, v.normals, vertex * 3, 3);
        break;
    case kVertexColor:
        PutBytes(out, v.colors, vertex * 4, 4);
        break;
    default:
        for (int set = 0; set < 4; ++set)
            if (flag == (kVertexTexCoord0 << set)) PutFloats(out, v.texCoords[size_t(set)], vertex * 2, 2);
        break;
    }
}

// Pads with zeros to a multiple of 32 measured from from, not from the start of out: 40 bytes
// written since from become 64.
void Pad32(std::vector<uint8_t>& out, size_t from)
{
    out.resize(from + RoundUp32(uint32_t(out.size() - from)), 0);
}

// The order in which attributes are emitted; stride, stream layout and interleaving all follow
// this list, so reordering it changes the written bytes.
constexpr uint32_t kAttributeFlags[] = {0x002, 0x004, 0x008, 0x010, 0x020, 0x100, 0x200, 0x400, 0x800};
} // namespace

// Bytes per vertex for one attribute bit; bits not listed give 0 and add nothing to a stride.
uint32_t VertexAttributeSize(uint32_t flag)
{
    switch (flag)
    {
    case 0x002:
        return 12;
    case 0x004:
        return 4;
    case 0x008:
        return 16;
    case 0x010:
        return 12;
    case 0x020:
        return 4;
    case 0x100:
    case 0x200:
    case 0x400:
    case 0x800:
        return 8;
    default:
        return 0;
    }
}

// Sums the sizes of the set bits found in the list, for example 0x002 | 0x010 | 0x100 gives 12 +
// 12 + 8 = 32; other bits are ignored.
uint32_t VertexStride(uint32_t format)
{
    uint32_t stride = 0;
    for (uint32_t flag : kAttributeFlags)
        if (format & flag) stride += VertexAttributeSize(flag);
    return stride;
}

uint32_t RoundUp32(uint32_t size)
{
    // Adds 31 and clears the low five bits: 33 becomes 64, while 32 and 0 stay as they are.
    return (size + 31u) & ~31u;
}

uint32_t PackColor(float r, float g, float b, float a)
{
    // Each channel is clamped to [0, 1] and rounded to nearest, so 0.5 gives 128; red lands in the
    // low byte and alpha in the high one.
    auto byte = [](float c)
    {
        c = std::clamp(c, 0.0f, 1.0f);
        return uint32_t(c * 255.0f + 0.5f);
    };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

std::vector<uint8_t> PackVertexAttribute(const SVertexArrays& vertices, uint32_t flag)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(vertices.vertexCount) * VertexAttributeSize(flag));
    for (size_t i = 0; i < vertices.vertexCount; ++i)
        PutAttribute(out, vertices, flag, i);
    return out;
}

std::vector<uint8_t> PackInterleavedVertices(const SVertexArrays& vertices)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(vertices.vertexCount) * VertexStride(vertices.format));
    for (size_t i = 0; i < vertices.vertexCount; ++i)
        for (uint32_t flag : kAttributeFlags)
            if (vertices.format & flag) PutAttribute(out, vertices, flag, i);
    return out;
}

void ComputeMeshBounds(SMeshDesc& mesh)
{
    const SVertexArrays& v = mesh.vertices;
    // Only vertices with a full xyz triple count, so a short positions array is never read past
    // its end; no vertices gives an all-zero box.
    size_t count = std::min<size_t>(v.vertexCount, v.positions.size() / 3);
    for (int axis = 0; axis < 3; ++axis)
    {
        // Seeds both bounds from the first vertex, which is why the loop below starts at 1.
        mesh.boundsMin[axis] = count ? v.positions[size_t(axis)] : 0.0f;
        mesh.boundsMax[axis] = mesh.boundsMin[axis];
    }
    for (size_t i = 1; i < count; ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            float p = v.positions[i * 3 + size_t(axis)];
            mesh.boundsMin[axis] = std::min(mesh.boundsMin[axis], p);
            mesh.boundsMax[axis] = std::max(mesh.boundsMax[axis], p);
        }
}

void AppendResourceRecord(std::vector<uint8_t>& out, int type, const std::vector<uint8_t>& body,
                          uint32_t linkId)
{
    // The header records the padded size, not the body's own length, and the record is zero-filled
    // up to it.
    uint32_t padded = RoundUp32(uint32_t(body.size()));
    size_t at = out.size();
    out.resize(at + kResourceHeaderSize);
    WriteResourceHeader(out.data() + at, type, padded, linkId);
    out.insert(out.end(), body.begin(), body.end());
    out.resize(at + kResourceHeaderSize + padded, 0);
}

std::vector<uint8_t> BuildVertexBufferBody(const SVertexArrays& vertices)
{
    std::vector<uint8_t> body;
    Put32(body, vertices.format);
    uint32_t streamCount = 0;
    for (uint32_t flag : kAttributeFlags)
        if (vertices.format & flag) ++streamCount;
    Put32(body, streamCount);
    // Offsets are relative to the first stream and advance by padded sizes, matching the Pad32
    // after each stream: 3 positions take 36 bytes, padded to 64, so the next stream starts at 64.
    // The final word is the total of all streams.
    uint32_t offset = 0;
    for (uint32_t flag : kAttributeFlags)
    {
        if (!(vertices.format & flag)) continue;
        uint32_t size = RoundUp32(vertices.vertexCount * VertexAttributeSize(flag));
        Put32(body, flag);
        Put32(body, vertices.vertexCount);
        Put32(body, offset);
        Put32(body, size);
        offset += size;
    }
    Put32(body, offset);
    for (uint32_t flag : kAttributeFlags)
    {
        if (!(vertices.format & flag)) continue;
        size_t streamStart = body.size();
        for (size_t i = 0; i < vertices.vertexCount; ++i)
            PutAttribute(body, vertices, flag, i);
        Pad32(body, streamStart);
    }
    return body;
}

std::vector<uint8_t> BuildInterleavedVertexBufferBody(const SVertexArrays& vertices)
{
    std::vector<uint8_t> data = PackInterleavedVertices(vertices);
    // Only the whole block is padded; vertices sit back to back at the stride.
    data.resize(RoundUp32(uint32_t(data.size())), 0);
    std::vector<uint8_t> body;
    Put32(body, vertices.format);
    Put32(body, vertices.vertexCount);
    Put32(body, uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

std::vector<uint8_t> BuildIndexBufferBody(const SIndexBufferDesc& indices)
{
    uint32_t count = uint32_t(indices.indices.size());
    std::vector<uint8_t> data;
    // A 4-byte preamble: a zero, the primitive's low byte, then the low 16 bits of the count. Each
    // index then takes one byte, plus its second byte when indexFormat is 1.
    data.push_back(0);
    data.push_back(uint8_t(indices.primitive));
    data.push_back(uint8_t(count));
    data.push_back(uint8_t(count >> 8));
    for (uint32_t index : indices.indices)
    {
        data.push_back(uint8_t(index));
        if (indices.indexFormat == 1) data.push_back(uint8_t(index >> 8));
    }
    data.resize(RoundUp32(uint32_t(data.size())), 0);
    std::vector<uint8_t> body;
    Put32(body, indices.indexFormat);
    Put32(body, indices.primitive);
    Put32(body, count);
    Put32(body, uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

std::vector<uint8_t> BuildPrimitiveBufferBody(const SPrimitiveBufferDesc& primitives)
{
    uint32_t stride = VertexStride(primitives.format);
    std::vector<uint8_t> data;
    for (const std::vector<uint8_t>& block : primitives.blocks)
    {
        size_t start = data.size();
        // The vertex count is the block's length divided by the stride, or 0 when the format has
        // no listed attribute. Each block gets the same 4-byte preamble as index data and is
        // padded from its own start.
        uint32_t vertexCount = stride ? uint32_t(block.size() / stride) : 0;
        data.push_back(0);
        data.push_back(uint8_t(primitives.primitive));
        data.push_back(uint8_t(vertexCount));
        data.push_back(uint8_t(vertexCount >> 8));
        data.insert(data.end(), block.begin(), block.end());
        Pad32(data, start);
    }
    std::vector<uint8_t> body;
    Put32(body, primitives.format);
    Put32(body, primitives.primitive);
    Put32(body, uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

std::vector<uint8_t> BuildMeshBody(const SMeshDesc& mesh)
{
    std::vector<uint8_t> body;
    Put32(body, uint32_t(mesh.materialSlot));
    Put32(body, mesh.flags);
    for (float f : mesh.boundsMin)
        PutF32(body, f);
    for (float f : mesh.boundsMax)
        PutF32(body, f);
    // Bit 0 of flags places the extra words right after the bounds; without it they are not
    // written.
    if (mesh.flags & 1)
        for (uint32_t word : mesh.extra)
            Put32(body, word);
    Put32(body, uint32_t(mesh.parts.size()));
    for (const SMeshPartDesc& part : mesh.parts)
    {
        Put32(body, part.materialIndex);
        Put32(body, 0); // index buffer, filled at load
    }
    return body;
}

std::vector<uint8_t> BuildMultiMaterialBody(const SMultiMaterialDesc& materials)
{
    // A zeroed preamble comes first. Each material record needs at least 112 bytes for the field
    // at 108. At most 63 name bytes are copied, so the name stays zero-terminated, and bytes not
    // written stay zero.
    std::vector<uint8_t> body(kMultiMaterialPreambleSize, 0);
    Put32(body, uint32_t(materials.materials.size()));
    for (const SMaterialDesc& m : materials.materials)
    {
        size_t at = body.size();
        body.resize(at + kMaterialRecordSize, 0);
        std::memcpy(body.data() + at, m.name.data(), std::min<size_t>(m.name.size(), 63));
        Poke32(body, at + 64, m.type);
        Poke32(body, at + 68, m.blendSrc);
        Poke32(body, at + 72, m.blendDst);
        Poke32(body, at + 76, m.renderFlags);
        Poke32(body, at + 80, m.specular);
        Poke32(body, at + 84, m.ambient);
        body[at + 96] = m.alphaRef;
        Poke32(body, at + 100, m.drawOrder);
        Poke32(body, at + 104, uint32_t(m.firstTexture));
        Poke32(body, at + 108, m.textureCount);
    }
    Put32(body, uint32_t(materials.textures.size()));
    for (const STextureRefDesc& t : materials.textures)
    {
        size_t at = body.size();
        // Each texture entry is a 64-byte name with the same 63-byte limit, followed by the
        // handle, source set, kind and every parameter.
        body.resize(at + 64, 0);
        std::memcpy(body.data() + at, t.name.data(), std::min<size_t>(t.name.size(), 63));
        Put32(body, 0xFFFFFFFFu); // texture handle, written at load
        Put32(body, t.sourceSet);
        Put32(body, t.kind);
        for (float p : t.params)
            PutF32(body, p);
    }
    return body;
}

void AppendVertexBuffer(std::vector<uint8_t>& out, const SVertexArrays& vertices)
{
    AppendResourceRecord(out, kVertexBufferResourceType, BuildVertexBufferBody(vertices));
}

void AppendInterleavedVertexBuffer(std::vector<uint8_t>& out, const SVertexArrays& vertices)
{
    AppendResourceRecord(out, kInterleavedVertexBufferResourceType,
                         BuildInterleavedVertexBufferBody(vertices));
}

void AppendIndexBuffer(std::vector<uint8_t>& out, const SIndexBufferDesc& indices)
{
    AppendResourceRecord(out, kIndexBufferResourceType, BuildIndexBufferBody(indices));
}

void AppendPrimitiveBuffer(std::vector<uint8_t>& out, const SPrimitiveBufferDesc& primitives)
{
    AppendResourceRecord(out, kPrimitiveBufferResourceType, BuildPrimitiveBufferBody(primitives));
}

void AppendMesh(std::vector<uint8_t>& out, const SMeshDesc& mesh)
{
    // The buffer records follow the mesh record, the vertex buffer first and then the index
    // buffers in part order.
    AppendResourceRecord(out, kMeshResourceType, BuildMeshBody(mesh));
    AppendVertexBuffer(out, mesh.vertices);
    for (const SMeshPartDesc& part : mesh.parts)
        AppendIndexBuffer(out, part.indices);
}

void AppendMultiMaterial(std::vector<uint8_t>& out, const SMultiMaterialDesc& materials)
{
    AppendResourceRecord(out, kMultiMaterialResourceType, BuildMultiMaterialBody(materials));
}

// A unit quad in the z = 0 plane facing +z, made of two triangles that share the 0-2 diagonal. The
// format chooses which of these arrays are written, and the bounds come out as (0,0,0) to (1,1,0).
SMeshDesc MakeTestQuadMesh(uint32_t format, uint32_t indexFormat)
{
    SMeshDesc mesh;
    mesh.vertices.format = format;
    mesh.vertices.vertexCount = 4;
    mesh.vertices.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh.vertices.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    mesh.vertices.colors = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    mesh.vertices.texCoords[0] = {0, 0, 1, 0, 1, 1, 0, 1};
    SMeshPartDesc part;
    part.indices.indexFormat = indexFormat;
    part.indices.indices = {0, 1, 2, 0, 2, 3};
    mesh.parts.push_back(part);
    ComputeMeshBounds(mesh);
    return mesh;
}
