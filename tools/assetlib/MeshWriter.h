#pragma once
// Writes the geometry records nested in model files: vertex buffers (one
// stream per attribute), interleaved vertex buffers, index buffers, primitive
// buffers, meshes (mesh body followed by its vertex buffer and one index buffer
// per part) and multi-materials (material and texture records).
//
// Every Append* call appends one complete resource record to out: the 32-byte
// resource header of the record's type, then the body zero-padded to a
// multiple of 32. Records are little-endian and laid out exactly as the engine
// reads them, so a model writer can concatenate them after its own body.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Resource type ids of the nested records.
constexpr int kMeshResourceType = 4;
constexpr int kVertexBufferResourceType = 5;
constexpr int kInterleavedVertexBufferResourceType = 6;
constexpr int kPrimitiveBufferResourceType = 7;
constexpr int kIndexBufferResourceType = 8;
constexpr int kMultiMaterialResourceType = 9;

// Vertex-format flags (attributes are packed in this order).
constexpr uint32_t kVertexPosition = 0x002;    // 3 floats
constexpr uint32_t kVertexBoneIndices = 0x004; // 4 bytes
constexpr uint32_t kVertexBoneWeights = 0x008; // 4 floats
constexpr uint32_t kVertexNormal = 0x010;      // 3 floats
constexpr uint32_t kVertexColor = 0x020;       // 4 bytes R G B A
constexpr uint32_t kVertexTexCoord0 = 0x100;   // 2 floats per set, sets 0 .. 3
constexpr uint32_t kVertexFormatMask = 0xF3E;

// Byte size of one attribute flag (0 for anything that is not one attribute).
uint32_t VertexAttributeSize(uint32_t flag);
// Sum of the attribute sizes of a format.
uint32_t VertexStride(uint32_t format);
uint32_t RoundUp32(uint32_t size);
// Packs four 0..1 colour components into the file's byte order R, G, B, A.
uint32_t PackColor(float r, float g, float b, float a);

// Per-attribute vertex arrays. An attribute that is in the format but whose
// array is shorter than vertexCount elements is completed with zeros.
struct SVertexArrays
{
    uint32_t format = 0;
    uint32_t vertexCount = 0;
    std::vector<float> positions;                // 3 per vertex
    std::vector<uint8_t> boneIndices;            // 4 per vertex
    std::vector<float> boneWeights;              // 4 per vertex
    std::vector<float> normals;                  // 3 per vertex
    std::vector<uint8_t> colors;                 // 4 per vertex (R, G, B, A)
    std::array<std::vector<float>, 4> texCoords; // 2 per vertex, per set
};

// The bytes of one vertex attribute (flag) for every vertex, tightly packed.
std::vector<uint8_t> PackVertexAttribute(const SVertexArrays& vertices, uint32_t flag);
// Whole vertices of the format's stride, attributes in flag order.
std::vector<uint8_t> PackInterleavedVertices(const SVertexArrays& vertices);

struct SIndexBufferDesc
{
    uint32_t indexFormat = 1; // 0: 8-bit indices, 1: 16-bit
    uint32_t primitive = 0x90;
    std::vector<uint32_t> indices; // written truncated to the index size
};

// A sequence of blocks; each block holds whole vertices of the buffer's format.
struct SPrimitiveBufferDesc
{
    uint32_t format = 0;
    uint32_t primitive = 0x80;
    std::vector<std::vector<uint8_t>> blocks; // interleaved vertex bytes per block
};

struct SMeshPartDesc
{
    uint32_t materialIndex = 0; // into the model's multi-material
    SIndexBufferDesc indices;
};

struct SMeshDesc
{
    int32_t materialSlot = -1; // the bone the mesh follows, -1 for none
    uint32_t flags = 0;        // bit 0: the extra block is written
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
    // Written when flags bit 0 is set: for skinned meshes four (first vertex,
    // vertex count) ranges of vertices with 1, 2, 3 and 4 bone influences.
    std::array<uint32_t, 8> extra = {};
    SVertexArrays vertices;
    std::vector<SMeshPartDesc> parts;
};

// Sets the mesh bounds to the box of its positions (zero box when none).
void ComputeMeshBounds(SMeshDesc& mesh);

struct SMaterialDesc
{
    std::string name; // kept in the record's first 64 bytes; the engine ignores it
    uint32_t type = 0;
    uint32_t blendSrc = 1;
    uint32_t blendDst = 0;
    uint32_t renderFlags = 0; // 0x02 alpha test, 0x20 specular, 0x40 ambient colour, ...
    uint32_t specular = 0;    // PackColor
    uint32_t ambient = 0;     // PackColor
    uint8_t alphaRef = 0;
    uint32_t drawOrder = 0;
    int32_t firstTexture = 0;
    uint32_t textureCount = 0;
};

struct STextureRefDesc
{
    std::string name; // at most 63 characters are written (zero-terminated)
    uint32_t sourceSet = 0;
    uint32_t kind = 0; // texture-coordinate generator kind
    float params[4] = {0, 0, 0, 0};
};

struct SMultiMaterialDesc
{
    std::vector<SMaterialDesc> materials;
    std::vector<STextureRefDesc> textures;
};

// Record sizes inside the bodies.
constexpr size_t kVertexStreamRecordSize = 16;
constexpr size_t kMeshPartRecordSize = 8;
constexpr size_t kMaterialRecordSize = 128;
constexpr size_t kTextureRecordSize = 92;
constexpr size_t kMultiMaterialPreambleSize = 64;

// One resource record of the given type around an arbitrary body (padded to 32).
void AppendResourceRecord(std::vector<uint8_t>& out, int type, const std::vector<uint8_t>& body,
                          uint32_t linkId = 0);

// Bodies alone (not padded), for tests that damage them before wrapping them
// with AppendResourceRecord.
std::vector<uint8_t> BuildVertexBufferBody(const SVertexArrays& vertices);
std::vector<uint8_t> BuildInterleavedVertexBufferBody(const SVertexArrays& vertices);
std::vector<uint8_t> BuildIndexBufferBody(const SIndexBufferDesc& indices);
std::vector<uint8_t> BuildPrimitiveBufferBody(const SPrimitiveBufferDesc& primitives);
std::vector<uint8_t> BuildMeshBody(const SMeshDesc& mesh);
std::vector<uint8_t> BuildMultiMaterialBody(const SMultiMaterialDesc& materials);

// Whole records.
void AppendVertexBuffer(std::vector<uint8_t>& out, const SVertexArrays& vertices);
void AppendInterleavedVertexBuffer(std::vector<uint8_t>& out, const SVertexArrays& vertices);
void AppendIndexBuffer(std::vector<uint8_t>& out, const SIndexBufferDesc& indices);
void AppendPrimitiveBuffer(std::vector<uint8_t>& out, const SPrimitiveBufferDesc& primitives);
// The mesh record, then its vertex buffer, then one index buffer per part.
void AppendMesh(std::vector<uint8_t>& out, const SMeshDesc& mesh);
void AppendMultiMaterial(std::vector<uint8_t>& out, const SMultiMaterialDesc& materials);

// A unit quad in the xy plane with the attributes of format (position,
// normal, colour, set 0 filled in), drawn as two triangles: one part with
// material 0. For tests and seeds.
SMeshDesc MakeTestQuadMesh(uint32_t format = 0x132, uint32_t indexFormat = 1);
