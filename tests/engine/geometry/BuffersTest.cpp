// Geometry buffers, meshes and multi-materials without a GL context: stream
// layout, creation sizes, the records the asset writer makes read back, and
// the damaged bodies that must fail their load.

#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/MultiMaterial.h"
#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/geometry/VertexBuffer.h"
#include "tests/engine/geometry/BufferTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Engine;

namespace
{
// Format 0x132 with 100 vertices gives one stream per attribute in flag order. Positions take 12
// bytes each: 1200, rounded to 1216. Normals also come to 1216. Colours take 4 bytes: 400, rounded
// to 416. One coordinate set takes 8 bytes: 800.
TEST(Buffers, VertexStreamsFollowTheFormatRoundedTo32)
{
    TRefPtr<CVertexBuffer> owner = TRefPtr<CVertexBuffer>::Adopt(new CVertexBuffer(nullptr));
    CVertexBuffer& buffer = *owner;
    ASSERT_TRUE(buffer.Create(0x132, 100, false));
    ASSERT_EQ(buffer.GetStreamCount(), 4u);
    const uint32_t flags[] = {0x002, 0x010, 0x020, 0x100};
    const uint32_t sizes[] = {1216, 1216, 416, 800};
    // Streams follow one another with no gap, so each offset is the sum of the rounded sizes
    // before it, and the total is 3648.
    uint32_t offset = 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const SVertexStream* stream = buffer.GetStreamAt(i);
        EXPECT_EQ(stream->flag, flags[i]);
        EXPECT_EQ(stream->vertexCount, 100u);
        EXPECT_EQ(stream->offset, offset);
        EXPECT_EQ(stream->size, sizes[i]);
        EXPECT_EQ(buffer.GetStream(flags[i]), stream);
        offset += sizes[i];
    }
    EXPECT_EQ(buffer.GetDataSize(), offset);
    EXPECT_EQ(buffer.GetStream(0x200), nullptr);
    // A created buffer builds its own stream table, unlike a loaded one.
    EXPECT_TRUE(buffer.OwnsStreamTable());
    // A static buffer has one copy for both buffer indices.
    EXPECT_EQ(buffer.GetData(0), buffer.GetData(1));
}

TEST(Buffers, DynamicBuffersKeepOneCopyPerBufferIndex)
{
    auto* buffer = new CVertexBuffer(nullptr);
    // A dynamic 0x022 buffer of 10 vertices.
    ASSERT_TRUE(buffer->Create(0x022, 10, true));
    EXPECT_NE(buffer->GetData(0), buffer->GetData(1));
    // The two copies sit back to back, the second starting one data size after the first.
    EXPECT_EQ(buffer->GetData(1) - buffer->GetData(0), ptrdiff_t(buffer->GetDataSize()));
    // Only buffer indices 0 and 1 exist.
    EXPECT_EQ(buffer->GetData(2), nullptr);
    buffer->Release();
}

TEST(Buffers, CreationSizesAreRoundedTo32)
{
    struct SCase
    {
        std::function<IBuffer*()> create;
        uint32_t size;
    } cases[] = {
        {[]
         {
             auto* b = new CInterleavedVertexBuffer(nullptr);
             // Format 0x012 is positions and normals, 24 bytes a vertex: 240 bytes, rounded to
             // 256.
             b->Create(0x012, 10, false);
             return b;
         },
         256},
        {[]
         {
             auto* b = new CIndexBuffer(nullptr);
             // Index format 1 uses two-byte indices, as GetIndexSize shows below.
             b->Create(1, 0x90, 7, false);
             return b;
         },
         32},
        {[]
         {
             auto* b = new CIndexBuffer(nullptr);
             b->Create(0, 0x90, 40, false);
             return b;
         },
         64},
        {[]
         {
             auto* b = new CPrimitiveBuffer(nullptr);
             // 1000 bytes are rounded up to 1024.
             b->Create(0x122, 0x80, 1000, false);
             return b;
         },
         1024},
    };
    for (const SCase& c : cases)
    {
        IBuffer* buffer = c.create();
        EXPECT_EQ(buffer->GetDataSize(), c.size);
        buffer->Release();
    }
    auto* indices = new CIndexBuffer(nullptr);
    ASSERT_TRUE(indices->Create(1, 0xA8, 300, false));
    const uint8_t* data = indices->GetData(0);
    // The index data starts with the same 4-byte header as a primitive block: zero, the primitive,
    // then the count 300 in little-endian.
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 0xA8);
    EXPECT_EQ(data[2] | data[3] << 8, 300);
    EXPECT_EQ(indices->GetIndexSize(), 2u);
    indices->Release();
}

TEST(Buffers, PrimitiveBufferGeometry)
{
    struct SCase
    {
        uint32_t primitive, verticesPerPrimitive;
    } cases[] = {{0x80, 4}, {0x90, 3}, {0xA8, 2}, {0xB8, 1}, {0x98, 0}, {0xA0, 0}, {0x12, 0}};
    for (const SCase& c : cases)
    {
        auto* buffer = new CPrimitiveBuffer(nullptr);
        ASSERT_TRUE(buffer->Create(0x122, c.primitive, 4096, false));
        EXPECT_EQ(buffer->GetVerticesPerPrimitive(), c.verticesPerPrimitive);
        // A 0x122 vertex is 24 bytes: 12 position, 4 colour, 8 coordinates.
        EXPECT_EQ(buffer->GetStride(), 24u);
        EXPECT_EQ(buffer->GetBytesPerPrimitive(), 24u * c.verticesPerPrimitive);
        // A primitive without a fixed vertex count grants nothing.
        uint8_t* vertices = nullptr;
        if (c.verticesPerPrimitive == 0)
        {
            EXPECT_EQ(buffer->BeginBlock(4, 1, &vertices), 0u);
        }
        buffer->Release();
    }
}

TEST(Buffers, BeginBlockClampsToTheBlockVertexCount)
{
    auto* buffer = new CPrimitiveBuffer(nullptr);
    ASSERT_TRUE(buffer->Create(0x122, 0x80, 2 * 1024 * 1024, false));
    uint8_t* vertices = nullptr;
    // Quads are capped at 16384, that is 65536 vertices, although 20000 were asked for and 2 MB
    // would hold them.
    EXPECT_EQ(buffer->BeginBlock(20000, 1, &vertices), 16384u);
    EXPECT_EQ(vertices, buffer->GetData(0) + 4);
    EXPECT_EQ(buffer->GetBlockVertexCount(0), 65536u);
    EXPECT_EQ(buffer->GetWriteState(0).blockSize, RoundSizeTo32(16384 * 96 + 4));
    buffer->EndBlock();
    buffer->Release();

    buffer = new CPrimitiveBuffer(nullptr);
    ASSERT_TRUE(buffer->Create(0x122, 0x90, 2 * 1024 * 1024, false));
    // For three-vertex primitives the cap is the largest whole count, 21845 x 3 = 65535 vertices.
    EXPECT_EQ(buffer->BeginBlock(30000, 1, &vertices), 21845u); // 65535 vertices
    buffer->Release();
}

TEST(Buffers, BeginBlockShortensToWholeGranules)
{
    auto* buffer = new CPrimitiveBuffer(nullptr);
    // 0x122 quads: 96 bytes a primitive. 1024 bytes hold 10 quads after the header.
    ASSERT_TRUE(buffer->Create(0x122, 0x80, 1024, false));
    uint8_t* vertices = nullptr;
    // (1024 - 4) / 96 leaves room for 10 quads, but granules of 4 allow only 8.
    EXPECT_EQ(buffer->BeginBlock(50, 4, &vertices), 8u);
    buffer->EndBlock();
    // 8 x 96 + 4 = 772 bytes, rounded to 800.
    EXPECT_EQ(buffer->GetWriteState(0).nextWrite, RoundSizeTo32(8 * 96 + 4));
    buffer->Release();
}

TEST(Buffers, WrittenVertexBufferReadsBackInPlace)
{
    SVertexArrays arrays;
    arrays.format = 0x132;
    arrays.vertexCount = 100;
    for (uint32_t i = 0; i < 100; ++i)
    {
        // Position y is twice the vertex index, so vertex 99 has y = 198.
        arrays.positions.insert(arrays.positions.end(), {float(i), 2.0f * i, -1.0f});
        arrays.colors.insert(arrays.colors.end(), {uint8_t(i), 1, 2, 3});
    }
    std::vector<uint8_t> bytes;
    AppendVertexBuffer(bytes, arrays);
    auto buffer = LoadRecord<CVertexBuffer>(bytes);
    ASSERT_TRUE(buffer);
    // A loaded buffer reads its stream table from the record instead of building its own.
    EXPECT_FALSE(buffer->OwnsStreamTable());
    EXPECT_EQ(buffer->GetVertexCount(), 100u);
    const uint32_t sizes[] = {1216, 1216, 416, 800};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(buffer->GetStreamAt(i)->size, sizes[i]);
    // The data is the loaded body itself.
    const uint8_t* block = buffer->GetBlock();
    EXPECT_GE(buffer->GetData(0), block);
    EXPECT_LE(buffer->GetData(0) + buffer->GetDataSize(), block + buffer->GetBlockSize());
    const float* positions = reinterpret_cast<const float*>(buffer->GetStreamData(0x002, 0));
    EXPECT_EQ(positions[99 * 3 + 1], 198.0f);
    // The red byte of vertex 42's colour is 42.
    EXPECT_EQ(buffer->GetStreamData(0x020, 0)[4 * 42], 42);
    EXPECT_EQ(buffer->GetStreamData(0x010, 0)[0], 0); // missing normals are written as zeros
}

TEST(Buffers, MeshReadsItsBuffersFromTheSameFile)
{
    SMeshDesc desc = MakeTestQuadMesh(0x132, 0);
    // Material slot, flags and extra are set so the checks below can find them in the loaded mesh.
    desc.materialSlot = 3;
    desc.flags = 0x01;
    // Read as (first, count) pairs: (0, 2), (2, 2), (4, 0), (4, 0). Range 1 is therefore first 2,
    // count 2.
    desc.extra = {0, 2, 2, 2, 4, 0, 4, 0};
    SMeshPartDesc lines;
    lines.materialIndex = 5;
    lines.indices.indexFormat = 1;
    lines.indices.primitive = 0xA8;
    // Line indices, two per primitive, with two-byte indices in format 1.
    lines.indices.indices = {0, 3, 3, 2};
    desc.parts.push_back(lines);
    std::vector<uint8_t> bytes;
    AppendMesh(bytes, desc);
    bytes.resize(bytes.size() + 64, 0xEE); // what follows belongs to the next reader

    CBytesFile file(bytes);
    TRefPtr<CMesh> mesh = TRefPtr<CMesh>::Adopt(LoadEngineResource<CMesh>(nullptr, &file));
    ASSERT_TRUE(mesh);
    // The mesh consumed its own records, with its vertex and index buffers, and stopped where the
    // trailing bytes begin.
    EXPECT_EQ(file.GetPosition(), bytes.size() - 64);
    EXPECT_EQ(mesh->GetMaterialSlot(), 3);
    EXPECT_EQ(mesh->GetFlags(), 1u);
    EXPECT_EQ(mesh->GetBoundsMax().y, 1.0f);
    uint32_t first = 0, count = 0;
    ASSERT_TRUE(mesh->GetInfluenceRange(1, &first, &count));
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(mesh->GetPartCount(), 2u);
    EXPECT_EQ(mesh->GetPartMaterial(1), 5u);
    EXPECT_EQ(mesh->GetVertexBuffer()->GetVertexCount(), 4u);
    const CIndexBuffer* part0 = mesh->GetPartIndexBuffer(0);
    EXPECT_EQ(part0->GetIndexFormat(), 0u);
    EXPECT_EQ(part0->GetIndexCount(), 6u);
    EXPECT_EQ(part0->GetIndex(5), 3u);
    const CIndexBuffer* part1 = mesh->GetPartIndexBuffer(1);
    EXPECT_EQ(part1->GetPrimitive(), 0xA8u);
    EXPECT_EQ(part1->GetIndex(1), 3u);
    // There are only two parts, so index 2 gives null.
    EXPECT_EQ(mesh->GetPartIndexBuffer(2), nullptr);
}

// A mesh file assembled from bodies, so that one of them can be damaged.
struct SMeshBodies
{
    std::vector<uint8_t> mesh, vertices;
    std::vector<std::vector<uint8_t>> indices;

    // Each body is built separately, so a test can damage one before the file is assembled.
    explicit SMeshBodies(const SMeshDesc& desc)
        : mesh(BuildMeshBody(desc)), vertices(BuildVertexBufferBody(desc.vertices))
    {
        for (const SMeshPartDesc& part : desc.parts)
            indices.push_back(BuildIndexBufferBody(part.indices));
    }
    // Record order: the mesh first, then its vertex buffer, then one index buffer per part.
    std::vector<uint8_t> File() const
    {
        std::vector<uint8_t> out;
        AppendResourceRecord(out, kMeshResourceType, mesh);
        AppendResourceRecord(out, kVertexBufferResourceType, vertices);
        for (const std::vector<uint8_t>& body : indices)
            AppendResourceRecord(out, kIndexBufferResourceType, body);
        return out;
    }
};

// Vertex body of the quad (format 0x132): stream i at 8 + 16 i (flag, count,
// offset, size), data size at 72. Index body: count at 8, data size at 12,
// the data's primitive byte at 17. Mesh body: part count at 32.
constexpr size_t kStream = 8, kStreamSize = 16, kVertexDataSize = 72;

TEST(Buffers, DamagedMeshesFailTheirLoad)
{
    struct SCase
    {
        const char* what;
        std::function<void(SMeshBodies&)> damage;
    } cases[] = {
        {"stream count disagrees with the format", [](SMeshBodies& b) { Poke32(b.vertices, 4, 3); }},
        {"stream names another attribute", [](SMeshBodies& b) { Poke32(b.vertices, kStream + 0, 0x010); }},
        {"streams of differing vertex counts",
         [](SMeshBodies& b) { Poke32(b.vertices, kStream + kStreamSize + 4, 3); }},
        {"stream runs past the data",
         [](SMeshBodies& b) { Poke32(b.vertices, kStream + 3 * kStreamSize + 8, 176); }},
        {"stream smaller than its vertices", [](SMeshBodies& b) { Poke32(b.vertices, kStream + 12, 32); }},
        {"stream offset not on a float", [](SMeshBodies& b) { Poke32(b.vertices, kStream + 8, 2); }},
        {"vertex data runs past the body", [](SMeshBodies& b) { Poke32(b.vertices, kVertexDataSize, 4096); }},
        {"index names a vertex beyond the count", [](SMeshBodies& b) { b.indices[0][16 + 4 + 2 * 2] = 4; }},
        {"index count runs past its data", [](SMeshBodies& b) { Poke32(b.indices[0], 8, 15); }},
        {"index header disagrees with the primitive", [](SMeshBodies& b) { b.indices[0][17] = 0x80; }},
        {"index data runs past the body", [](SMeshBodies& b) { Poke32(b.indices[0], 12, 4096); }},
        {"a part without its index buffer", [](SMeshBodies& b) { Poke32(b.mesh, 32, 2); }},
        {"part table runs past the body", [](SMeshBodies& b) { Poke32(b.mesh, 32, 1000); }},
    };
    for (const SCase& c : cases)
    {
        SMeshBodies bodies(MakeTestQuadMesh(0x132, 1));
        // The undamaged file must load first, so a failure below comes from the damage alone.
        EXPECT_TRUE(LoadRecord<CMesh>(bodies.File())) << c.what;
        c.damage(bodies);
        EXPECT_FALSE(LoadRecord<CMesh>(bodies.File())) << c.what;
    }
}

TEST(Buffers, SkinnedRangesMustLieInsideTheVertices)
{
    SMeshDesc desc = MakeTestQuadMesh();
    desc.flags = 0x01;
    // Every range stays within the quad's 4 vertices: (0, 4), (4, 0), (4, 0), (4, 0).
    desc.extra = {0, 4, 4, 0, 4, 0, 4, 0};
    std::vector<uint8_t> bytes;
    AppendMesh(bytes, desc);
    EXPECT_TRUE(LoadRecord<CMesh>(bytes));
    // The range (2, 3) ends at vertex 5, past the 4 vertices.
    desc.extra = {0, 2, 2, 3, 4, 0, 4, 0};
    bytes.clear();
    AppendMesh(bytes, desc);
    EXPECT_FALSE(LoadRecord<CMesh>(bytes));
}

TEST(Buffers, FailedMeshLoadLeavesNothingBehind)
{
    // The second part's indices are bad: the vertex buffer and the first
    // index buffer were already read and must go again (the sanitizer build
    // reports them if they leak).
    SMeshDesc desc = MakeTestQuadMesh();
    desc.parts.push_back(desc.parts[0]);
    desc.parts[1].indices.indices = {0, 1, 9};
    std::vector<uint8_t> bytes;
    AppendMesh(bytes, desc);
    CBytesFile file(bytes);
    // ReadFile is called directly on a mesh the test owns, so its state after the failure can be
    // inspected before the Release.
    CMesh* mesh = new CMesh(nullptr);
    EXPECT_FALSE(mesh->ReadFile(&file));
    EXPECT_FALSE(mesh->IsLoaded());
    EXPECT_EQ(mesh->GetVertexBuffer(), nullptr);
    EXPECT_EQ(mesh->GetPartCount(), 0u);
    EXPECT_EQ(mesh->GetBlock(), nullptr);
    mesh->Release();
}

TEST(Buffers, InterleavedAndPrimitiveRecords)
{
    SVertexArrays arrays = MakeTestQuadMesh(0x012).vertices;
    std::vector<uint8_t> bytes;
    AppendInterleavedVertexBuffer(bytes, arrays);
    auto interleaved = LoadRecord<CInterleavedVertexBuffer>(bytes);
    ASSERT_TRUE(interleaved);
    EXPECT_EQ(interleaved->GetStride(), 24u);
    // Vertex 2 starts 2 x 24 bytes in. Its position y is 1.
    EXPECT_EQ(reinterpret_cast<const float*>(interleaved->GetData(0) + 2 * 24)[1], 1.0f);

    std::vector<uint8_t> body = BuildInterleavedVertexBufferBody(arrays);
    // 95 bytes is one byte short of 4 vertices x 24.
    Poke32(body, 8, 24 * 4 - 1); // data size below stride x count
    bytes.clear();
    AppendResourceRecord(bytes, kInterleavedVertexBufferResourceType, body);
    EXPECT_FALSE(LoadRecord<CInterleavedVertexBuffer>(bytes));

    SPrimitiveBufferDesc quads;
    quads.format = 0x122;
    // Two blocks, of 4 and 8 vertices at 24 bytes each, every byte 7 or 9.
    quads.blocks.push_back(std::vector<uint8_t>(4 * 24, 7));
    quads.blocks.push_back(std::vector<uint8_t>(8 * 24, 9));
    bytes.clear();
    AppendPrimitiveBuffer(bytes, quads);
    auto primitives = LoadRecord<CPrimitiveBuffer>(bytes);
    ASSERT_TRUE(primitives);
    EXPECT_EQ(primitives->GetHeaderSize(), 4u);
    // The first block's header gives 4 vertices, and its first vertex byte is the 7 written.
    EXPECT_EQ(primitives->GetBlockVertexCount(0), 4u);
    EXPECT_EQ(primitives->GetBlockVertices(0)[0], 7);

    body = BuildPrimitiveBufferBody(quads);
    // The record starts with 12 bytes, and the first block takes 4 + 96 rounded to 128. This sets
    // the second block's vertex count low byte to 200, and 200 x 24 bytes run past the data.
    body[12 + 128 + 2] = 200; // the second block's vertices run past the data
    bytes.clear();
    AppendResourceRecord(bytes, kPrimitiveBufferResourceType, body);
    EXPECT_FALSE(LoadRecord<CPrimitiveBuffer>(bytes));
}

SMultiMaterialDesc ThreeTextures()
{
    SMultiMaterialDesc desc;
    SMaterialDesc material;
    // One material of type 4 using records 0 .. 2. Each test changes what it needs from this.
    material.type = 4;
    material.firstTexture = 0;
    material.textureCount = 3;
    desc.materials.push_back(material);
    for (const char* name : {"Textures/A.tex", "Textures/B.tex", "Textures/C.tex"})
    {
        STextureRefDesc texture;
        texture.name = name;
        desc.textures.push_back(texture);
    }
    return desc;
}

TEST(Buffers, MultiMaterialRecordsAreUsedInPlace)
{
    SMultiMaterialDesc desc = ThreeTextures();
    desc.materials[0].renderFlags = 0x62;
    desc.materials[0].alphaRef = 200;
    desc.materials[0].drawOrder = 77;
    desc.materials[0].specular = PackColor(1, 0.5f, 0, 1);
    desc.textures[2].sourceSet = 1;
    desc.textures[2].kind = 5;
    desc.textures[2].params[3] = 2.5f;
    std::vector<uint8_t> bytes;
    AppendMultiMaterial(bytes, desc);
    auto materials = LoadRecord<CMultiMaterial>(bytes);
    ASSERT_TRUE(materials);
    ASSERT_EQ(materials->GetMaterialCount(), 1u);
    const SMaterialRecord* m = materials->GetMaterial(0);
    EXPECT_EQ(m->type, 4u);
    EXPECT_EQ(m->renderFlags, 0x62u);
    EXPECT_EQ(m->alphaReference, 200);
    EXPECT_EQ(m->drawOrder, 77u);
    EXPECT_EQ(m->textureCount, 3u);
    SColor specular = UnpackColor(m->specular);
    // 0.5 is stored as a byte that reads back as 128 / 255.
    EXPECT_FLOAT_EQ(specular.g, 128.0f / 255.0f);
    EXPECT_STREQ(materials->GetTextureRecord(1)->name, "Textures/B.tex");
    STexGen generator = materials->GetTextureGenerator(2);
    EXPECT_EQ(generator.sourceSet, 1u);
    EXPECT_EQ(generator.kind, 5u);
    EXPECT_EQ(generator.p[3], 2.5f);
    // Without an engine no texture is acquired.
    EXPECT_EQ(materials->GetTextureHandle(0), -1);
    EXPECT_EQ(materials->GetCurrentMaterial(), -1);
}

TEST(Buffers, DamagedMultiMaterialsFailTheirLoad)
{
    struct SCase
    {
        const char* what;
        std::function<void(SMultiMaterialDesc&)> change;
        bool loads;
    } cases[] = {
        {"last material type", [](SMultiMaterialDesc& d) { d.materials[0].type = 35; }, true},
        {"material type past the table", [](SMultiMaterialDesc& d) { d.materials[0].type = 36; }, false},
        {"textures past the table", [](SMultiMaterialDesc& d) { d.materials[0].firstTexture = 1; }, false},
        {"textures ending at the table",
         [](SMultiMaterialDesc& d)
         {
             d.materials[0].firstTexture = 1;
             // Records 1 and 2 end exactly at the table's end.
             d.materials[0].textureCount = 2;
         },
         true},
        {"negative first texture", [](SMultiMaterialDesc& d) { d.materials[0].firstTexture = -1; }, false},
        {"negative first texture, no textures",
         [](SMultiMaterialDesc& d)
         {
             d.materials[0].firstTexture = -1;
             // A negative first texture is accepted when no texture is used.
             d.materials[0].textureCount = 0;
         },
         true},
        {"first texture and count overflowing",
         [](SMultiMaterialDesc& d)
         {
             d.materials[0].firstTexture = 2;
             // In 32 bits, 2 + 0xFFFFFFFF wraps to 1, which a summed bound would accept. The load
             // must still fail.
             d.materials[0].textureCount = 0xFFFFFFFF;
         },
         false},
    };
    for (const SCase& c : cases)
    {
        SMultiMaterialDesc desc = ThreeTextures();
        c.change(desc);
        std::vector<uint8_t> bytes;
        AppendMultiMaterial(bytes, desc);
        EXPECT_EQ(bool(LoadRecord<CMultiMaterial>(bytes)), c.loads) << c.what;
    }

    // A texture name that fills its 64 bytes has no terminator.
    std::vector<uint8_t> body = BuildMultiMaterialBody(ThreeTextures());
    // This is where ThreeTextures' first texture name starts in the body. The whole 64-byte field
    // is filled with 'x'.
    size_t name = 64 + 4 + 128 + 4 + 92;
    std::fill(body.begin() + ptrdiff_t(name), body.begin() + ptrdiff_t(name + 64), 'x');
    std::vector<uint8_t> bytes;
    AppendResourceRecord(bytes, kMultiMaterialResourceType, body);
    EXPECT_FALSE(LoadRecord<CMultiMaterial>(bytes));
    // A texture table longer than the body.
    body = BuildMultiMaterialBody(ThreeTextures());
    // This writes 4 over the value at this offset, one more texture record than the three the body
    // holds.
    Poke32(body, 64 + 4 + 128, 4);
    bytes.clear();
    AppendResourceRecord(bytes, kMultiMaterialResourceType, body);
    EXPECT_FALSE(LoadRecord<CMultiMaterial>(bytes));
}
} // namespace
