// Geometry buffers through the engine: creation and the dynamic list,
// bindings and their references, indexed and primitive-buffer drawing with a
// secondary buffer and per-unit coordinate sets, the primitive buffer's
// reset when full, and the per-material state of a multi-material.

#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/MultiMaterial.h"
#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/geometry/VertexBuffer.h"
#include "engine/device/GLCalls.h"
#include "engine/textures/TextureManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/geometry/BufferTestSupport.h"

#include <cstring>

using namespace Engine;

namespace
{
// Fixture for drawing tests on a live engine. The helpers below set a known device state and read
// single pixels back, so each test can check what was drawn by its colour alone.
class BuffersGl : public CEngineFixture
{
  protected:
    // Unlit, untextured, unculled drawing with identity matrices: clip space
    // is the window, x and y in -1 .. 1.
    void PrepareFlatDrawing()
    {
        // A black clear colour makes any quad that was not drawn read back as 0, 0, 0, which the
        // "nothing is drawn" checks rely on.
        E().SetClearColor(MakeColor(0, 0, 0, 1));
        E().BeginFrame();
        E().SetWorld(SMatrix::Identity());
        E().SetView(SMatrix::Identity());
        E().SetProjection(SMatrix::Identity(), 0, 1.0f, 10.0f);
        E().SetLighting(false);
        E().SetFogEnabled(false);
        // Culling is off, so the winding order of the test quads does not decide whether they
        // appear.
        E().SetCull(CULL_NONE);
    }
    // The pixel at the centre of a quarter of the 64 x 64 window.
    SPixel TopRight() { return ReadPixel(E(), 48, 16); }
    // Window row 48 lies in the lower half, which is y in -1 .. 0 in clip space. TopRight's row 16
    // holds y in 0 .. 1.
    SPixel BottomLeft() { return ReadPixel(E(), 16, 48); }
};

// The tolerance of 2 per channel absorbs rounding as colours pass through the framebuffer.
void ExpectColor(SPixel p, uint8_t r, uint8_t g, uint8_t b)
{
    EXPECT_NEAR(p.r, r, 2);
    EXPECT_NEAR(p.g, g, 2);
    EXPECT_NEAR(p.b, b, 2);
}

// Writes one attribute stream of a created vertex buffer.
template <class T> void Fill(CVertexBuffer* buffer, uint32_t flag, std::initializer_list<T> values)
{
    // The values are copied from the start of the stream in buffer index 0. The list must not be
    // longer than the stream, since nothing here checks its size.
    std::memcpy(buffer->GetStreamData(flag, 0), std::data(values), values.size() * sizeof(T));
}

TEST_F(BuffersGl, DynamicBuffersAreListedUntilDestroyed)
{
    // The engine's own managers keep dynamic buffers of their own.
    const size_t base = E().GetDynamicBufferCount();
    // Three dynamic buffers (last argument true) of different kinds, and one static buffer. Only
    // the dynamic ones are expected to join the list counted below.
    CVertexBuffer* vertices = E().CreateVertexBuffer(0x022, 16, true);
    CIndexBuffer* indices = E().CreateIndexBuffer(1, 0x90, 30, true);
    CPrimitiveBuffer* primitives = E().CreatePrimitiveBuffer(0x122, 0x80, 4096, true);
    CInterleavedVertexBuffer* fixed = E().CreateInterleavedVertexBuffer(0x012, 16, false);
    ASSERT_TRUE(vertices && indices && primitives && fixed);
    EXPECT_EQ(E().GetDynamicBufferCount(), base + 3);
    E().DestroyBuffer(indices);
    EXPECT_EQ(E().GetDynamicBufferCount(), base + 2);
    E().DestroyBuffer(fixed);
    // Destroying the static buffer leaves the count unchanged, because it was never listed.
    EXPECT_EQ(E().GetDynamicBufferCount(), base + 2);

    // A bound buffer outlives DestroyBuffer until the binding lets go.
    vertices->AddRef(); // the test's own look at the count
    // Binding takes a reference: creation 1, the AddRef above 2, the binding 3.
    E().SetVertexBuffers(vertices, nullptr);
    EXPECT_EQ(vertices->GetRefCount(), 3);
    // Binding the same buffer again does not take a second reference, so the count stays at 3.
    E().SetVertexBuffers(vertices, nullptr);
    EXPECT_EQ(vertices->GetRefCount(), 3);
    // DestroyBuffer unlists the buffer and drops the engine's creation reference (3 to 2), but the
    // binding still holds it.
    E().DestroyBuffer(vertices);
    EXPECT_EQ(E().GetDynamicBufferCount(), base + 1);
    EXPECT_EQ(vertices->GetRefCount(), 2);
    // EndFrame lets the binding go (2 to 1) and empties the primary slot. This leaves the test's
    // own reference as the last one.
    E().EndFrame();
    EXPECT_EQ(vertices->GetRefCount(), 1);
    EXPECT_EQ(E().GetPrimaryVertexBuffer(), nullptr);
    vertices->Release();

    E().DestroyBuffer(primitives);
    EXPECT_EQ(E().GetDynamicBufferCount(), base + 0);
    // A null buffer is accepted and changes nothing.
    E().DestroyBuffer(nullptr);
}

TEST_F(BuffersGl, ImpossibleSizesReturnNull)
{
    const size_t base = E().GetDynamicBufferCount();
    // Sizes too large to allocate make creation return null. A failed dynamic buffer must not stay
    // in the list either, hence the unchanged count.
    EXPECT_EQ(E().CreateVertexBuffer(0xF3E, 0x7FFFFFFF, true), nullptr);
    EXPECT_EQ(E().CreateIndexBuffer(1, 0x90, 0xFFFFFFFF, false), nullptr);
    EXPECT_EQ(E().GetDynamicBufferCount(), base + 0);
}

TEST_F(BuffersGl, FullPrimitiveBufferWaitsAndStartsOver)
{
    // 256 bytes of 0x122 quads (96 bytes each): two one-quad blocks of 128.
    CPrimitiveBuffer* buffer = E().CreatePrimitiveBuffer(0x122, 0x80, 256, true);
    ASSERT_TRUE(buffer);
    // Filling the whole data with 0xCD lets the bytes a block writes, clears and leaves alone be
    // told apart afterwards.
    uint8_t* data = buffer->GetData(0);
    std::memset(data, 0xCD, buffer->GetDataSize());
    uint8_t* vertices = nullptr;
    // A block is a 4-byte header followed by its vertices, so the vertices start at data + 4. One
    // 0x122 quad is 4 vertices of 24 bytes.
    ASSERT_EQ(buffer->BeginBlock(1, 1, &vertices), 1u);
    EXPECT_EQ(vertices, data + 4);
    // Header layout: byte 0 is zero, byte 1 is the primitive (0x80), and bytes 2-3 are the vertex
    // count in little-endian (4).
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 0x80);
    EXPECT_EQ(data[2] | data[3] << 8, 4);
    std::memset(vertices, 0xAB, 96);
    // The block takes 4 + 96 = 100 bytes, rounded up to 128. That is where the next write starts.
    buffer->EndBlock();
    // The block's padding is cleared, nothing past it is touched.
    for (uint32_t i = 100; i < 128; ++i)
        ASSERT_EQ(data[i], 0) << i;
    EXPECT_EQ(data[128], 0xCD);
    EXPECT_EQ(buffer->GetWriteState(0).nextWrite, 128u);

    // 128 bytes remain, and 4 + 96 fits one quad, so asking for three grants one.
    ASSERT_EQ(buffer->BeginBlock(3, 1, &vertices), 1u); // one quad still fits
    EXPECT_EQ(vertices, data + 128 + 4);
    buffer->EndBlock();
    EXPECT_EQ(buffer->GetWrapCount(), 0u);

    // Less than one granule free: wait for GL, then start at offset 0.
    ASSERT_EQ(buffer->BeginBlock(1, 1, &vertices), 1u);
    // The buffer is now full at 256 bytes, so the next block waits and starts again from offset 0,
    // counted as one wrap.
    EXPECT_EQ(buffer->GetWrapCount(), 1u);
    EXPECT_EQ(buffer->GetWriteState(0).blockOffset, 0u);
    EXPECT_EQ(vertices, data + 4);
    buffer->EndBlock();

    // The end of the frame resets dynamic buffers.
    E().EndFrame();
    // After the reset, writing starts at 0 and there is no current block to draw.
    EXPECT_EQ(buffer->GetWriteState(0).nextWrite, 0u);
    EXPECT_EQ(buffer->GetBlockVertices(0), nullptr);
    E().DestroyBuffer(buffer);
}

TEST_F(BuffersGl, GranuleLargerThanTheFreeSpaceStartsOver)
{
    CPrimitiveBuffer* buffer = E().CreatePrimitiveBuffer(0x122, 0x80, 1024, true);
    ASSERT_TRUE(buffer);
    uint8_t* vertices = nullptr;
    ASSERT_EQ(buffer->BeginBlock(6, 1, &vertices), 6u); // 580 -> 608 bytes
    buffer->EndBlock();
    // 416 bytes left hold four quads, but the granule is five.
    EXPECT_EQ(buffer->BeginBlock(10, 5, &vertices), 10u);
    // Starting over counts as one wrap. Ten quads need 4 + 960 = 964 bytes, rounded to 992, which
    // fit from offset 0.
    EXPECT_EQ(buffer->GetWrapCount(), 1u);
    EXPECT_EQ(buffer->GetWriteState(0).blockOffset, 0u);
    buffer->EndBlock();
    E().DestroyBuffer(buffer);
}

TEST_F(BuffersGl, DrawIndexedDrawsTheBoundBuffers)
{
    PrepareFlatDrawing();
    CVertexBuffer* vertices = E().CreateVertexBuffer(0x022, 4, false);
    CIndexBuffer* indices = E().CreateIndexBuffer(0, 0x90, 6, false);
    ASSERT_TRUE(vertices && indices);
    // Positions span 0 .. 1 in x and y, which is the top-right quarter of clip space.
    Fill<float>(vertices, 0x002, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // Four opaque red RGBA colours, one per vertex.
    Fill<uint8_t>(vertices, 0x020, {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255});
    // Two triangles, one byte per index with index format 0, covering the quad.
    const uint8_t quad[] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices->GetIndices(0), quad, 6);

    E().SetVertexFormat(0x022);
    E().SetVertexBuffers(vertices, nullptr);
    E().DrawIndexed(indices);
    ExpectColor(TopRight(), 255, 0, 0);
    ExpectColor(BottomLeft(), 0, 0, 0);
    // After the draw, the engine's arrays match the format and bound buffers, so nothing is marked
    // dirty.
    EXPECT_FALSE(E().GetVertexArraysDirty());

    // Nothing changed: the next draw issues only the draw call.
    uint64_t before = GetGLCallCount();
    E().DrawIndexed(indices);
    // With nothing dirty, the count of GL calls grows by exactly one.
    EXPECT_EQ(GetGLCallCount() - before, 1u);

    // Null index buffer or no primary buffer: nothing is drawn.
    before = GetGLCallCount();
    E().DrawIndexed(nullptr);
    E().SetVertexBuffers(nullptr, nullptr);
    E().DrawIndexed(indices);
    // Neither draw reaches GL: one has no index buffer, the other has no primary vertex buffer.
    EXPECT_EQ(GetGLCallCount(), before);

    E().EndFrame();
    E().DestroyBuffer(vertices);
    E().DestroyBuffer(indices);
}

TEST_F(BuffersGl, SecondaryBufferOverridesTheAttributesItHas)
{
    PrepareFlatDrawing();
    SMeshDesc desc = MakeTestQuadMesh(0x022, 1);
    // Sixteen bytes are four RGBA colours, all 255, so the quad is white.
    desc.vertices.colors.assign(16, 255); // white
    std::vector<uint8_t> bytes;
    AppendMesh(bytes, desc);
    // The mesh record is read with the engine, so its buffers can be bound and drawn. The TRefPtr
    // holds the only reference.
    TRefPtr<CMesh> mesh = LoadRecord<CMesh>(bytes, &E());
    ASSERT_TRUE(mesh);

    // Skinned positions moved to the bottom-left quarter, colours untouched.
    CInterleavedVertexBuffer* skin = E().CreateInterleavedVertexBuffer(0x002, 4, true);
    ASSERT_TRUE(skin);
    // The quad is moved to -1 .. 0 in x and y, the bottom-left quarter.
    const float moved[] = {-1, -1, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0};
    std::memcpy(skin->GetData(0), moved, sizeof moved);

    E().SetVertexFormat(mesh->GetVertexBuffer()->GetFormat());
    E().SetVertexBuffers(mesh->GetVertexBuffer(), skin);
    E().DrawIndexed(mesh->GetPartIndexBuffer(0));
    // White at bottom-left shows the secondary's positions combined with the primary's colours.
    ExpectColor(BottomLeft(), 255, 255, 255);
    ExpectColor(TopRight(), 0, 0, 0);

    // A secondary with fewer vertices than the primary could be indexed past
    // its end: nothing is drawn.
    CInterleavedVertexBuffer* shortSkin = E().CreateInterleavedVertexBuffer(0x002, 3, false);
    E().SetClearColor(MakeColor(0, 0, 0, 1));
    E().BeginFrame();
    PrepareFlatDrawing();
    E().SetVertexFormat(0x022);
    E().SetVertexBuffers(mesh->GetVertexBuffer(), shortSkin);
    E().DrawIndexed(mesh->GetPartIndexBuffer(0));
    ExpectColor(TopRight(), 0, 0, 0);
    ExpectColor(BottomLeft(), 0, 0, 0);

    // An enabled array that no bound buffer has would be read through a
    // stale pointer: nothing is drawn either.
    E().SetVertexFormat(0x032);
    E().SetVertexBuffers(mesh->GetVertexBuffer(), nullptr);
    E().DrawIndexed(mesh->GetPartIndexBuffer(0));
    ExpectColor(TopRight(), 0, 0, 0);

    E().EndFrame();
    E().DestroyBuffer(skin);
    E().DestroyBuffer(shortSkin);
}

TEST_F(BuffersGl, EachUnitReadsTheSetItsGeneratorNames)
{
    PrepareFlatDrawing();
    // Format 0x322 carries two coordinate sets, streams 0x100 and 0x200, beside positions and
    // colours.
    CVertexBuffer* vertices = E().CreateVertexBuffer(0x322, 4, false);
    CIndexBuffer* indices = E().CreateIndexBuffer(1, 0x90, 3, false);
    ASSERT_TRUE(vertices && indices);
    // Unit 0 names set 1 and unit 1 names set 0. Crossing them shows that pointers follow the
    // generator, not the unit number.
    E().SetTexGenCount(2);
    E().SetTexGen(0, STexGen::Make(1, TEXGEN_NONE));
    E().SetTexGen(1, STexGen::Make(0, TEXGEN_NONE));
    E().SetVertexFormat(0x322);
    E().SetVertexBuffers(vertices, nullptr);
    E().DrawIndexed(indices);

    GLvoid* pointer = nullptr;
    glClientActiveTexture(GL_TEXTURE0);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    // Set 1 is the 0x200 stream.
    EXPECT_EQ(pointer, vertices->GetStreamData(0x200, 0));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glClientActiveTexture(GL_TEXTURE1);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    // Unit 1 reads set 0, the 0x100 stream.
    EXPECT_EQ(pointer, vertices->GetStreamData(0x100, 0));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    // The position pointer is independent of the generators.
    EXPECT_EQ(pointer, vertices->GetStreamData(0x002, 0));

    // A generator change marks the arrays dirty; the next draw points again.
    E().SetTexGen(0, STexGen::Make(0, TEXGEN_NONE));
    EXPECT_TRUE(E().GetVertexArraysDirty());
    E().DrawIndexed(indices);
    glClientActiveTexture(GL_TEXTURE0);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    // After the redraw, unit 0 reads set 0, the 0x100 stream.
    EXPECT_EQ(pointer, vertices->GetStreamData(0x100, 0));
    // Leave GL's client unit where the engine's cache believes it is.
    E().EndFrame();
    E().BeginFrame();
    E().DestroyBuffer(vertices);
    E().DestroyBuffer(indices);
}

TEST_F(BuffersGl, DrawBlockDrawsTheCurrentBlock)
{
    PrepareFlatDrawing();
    CPrimitiveBuffer* buffer = E().CreatePrimitiveBuffer(0x022, 0x80, 4096, true);
    ASSERT_TRUE(buffer);
    // One 0x022 vertex: 12 position bytes and 4 colour bytes, 16 in all, laid out as the buffer
    // stores them.
    struct SVertex
    {
        float x, y, z;
        uint8_t rgba[4];
    };
    // Each call writes a one-quad block, a unit square with its corner at (x0, y0), and draws it
    // at once before the next block is begun.
    auto quad = [&](float x0, float y0, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t* out = nullptr;
        ASSERT_EQ(buffer->BeginBlock(1, 1, &out), 1u);
        const SVertex v[4] = {{x0, y0, 0, {r, g, b, 255}},
                              {x0 + 1, y0, 0, {r, g, b, 255}},
                              {x0 + 1, y0 + 1, 0, {r, g, b, 255}},
                              {x0, y0 + 1, 0, {r, g, b, 255}}};
        std::memcpy(out, v, sizeof v);
        buffer->EndBlock();
        buffer->DrawBlock();
    };
    quad(0, 0, 0, 255, 0);
    // DrawBlock switched the engine to the buffer's format and left the arrays marked dirty, so a
    // later indexed draw sets its pointers again.
    EXPECT_EQ(E().GetVertexFormat(), 0x022u);
    EXPECT_TRUE(E().GetVertexArraysDirty());
    quad(-1, -1, 0, 0, 255);
    ExpectColor(TopRight(), 0, 255, 0);
    // The first quad is still there, so the second block did not overwrite the first one's
    // drawing.
    ExpectColor(BottomLeft(), 0, 0, 255);
    E().EndFrame();
    E().DestroyBuffer(buffer);
}

// A multi-material over the textures A, B, C (solid red, green, blue), with
// one material that uses all three.
class MultiMaterialGl : public BuffersGl
{
  protected:
    void SetUp() override
    {
        BuffersGl::SetUp();
        // Solid 4 x 4 textures are written into the test environment, where the texture manager
        // finds them by name.
        m_env.WriteData("Textures/A.tex", MakeSolidTex(4, 4, 255, 0, 0, 255));
        m_env.WriteData("Textures/B.tex", MakeSolidTex(4, 4, 0, 255, 0, 255));
        m_env.WriteData("Textures/C.tex", MakeSolidTex(4, 4, 0, 0, 255, 255));
        // Old.tex is named by no material. It stands for a binding a unit had before a material
        // was applied.
        m_env.WriteData("Textures/Old.tex", MakeSolidTex(4, 4, 9, 9, 9, 255));
    }

    static SMultiMaterialDesc Desc()
    {
        SMultiMaterialDesc desc;
        SMaterialDesc m;
        // The material uses records 1 .. 3 (A, B, C). Record 0 names a file that does not exist.
        m.firstTexture = 1;
        m.textureCount = 3;
        desc.materials.push_back(m);
        for (const char* name :
             {"Textures/Missing.tex", "Textures/A.tex", "Textures/B.tex", "Textures/C.tex"})
        {
            STextureRefDesc t;
            t.name = name;
            // Every generator scrolls from set 1 with params[0] equal to its record index, so
            // generators of different records never compare equal.
            t.kind = TEXGEN_SCROLL;
            t.sourceSet = 1;
            t.params[0] = float(desc.textures.size());
            desc.textures.push_back(t);
        }
        return desc;
    }

    TRefPtr<CMultiMaterial> Load(const SMultiMaterialDesc& desc)
    {
        std::vector<uint8_t> bytes;
        AppendMultiMaterial(bytes, desc);
        // Loading with the engine is what makes the multi-material acquire its textures.
        return LoadRecord<CMultiMaterial>(bytes, &E());
    }

    CTextureManager& T() { return *E().GetTextureManager(); }
};

TEST_F(MultiMaterialGl, TexturesAreAcquiredAtLoadAndReleasedAtUnload)
{
    TRefPtr<CMultiMaterial> materials = Load(Desc());
    ASSERT_TRUE(materials);
    // The missing file leaves record 0 without a texture, handle -1.
    EXPECT_EQ(materials->GetTextureHandle(0), -1);
    int32_t a = T().Find("Textures/A.tex");
    ASSERT_NE(a, -1);
    EXPECT_EQ(materials->GetTextureHandle(1), a);
    // Dropping the last reference unloads the multi-material. The textures then disappear from the
    // manager, showing each was released.
    materials.Reset();
    EXPECT_EQ(T().Find("Textures/A.tex"), -1);
    EXPECT_EQ(T().Find("Textures/C.tex"), -1);
}

TEST_F(MultiMaterialGl, ApplyBindsNoMoreUnitsThanTheDeviceHasGenerators)
{
    E().BeginFrame();
    TRefPtr<CMultiMaterial> materials = Load(Desc());
    ASSERT_TRUE(materials);
    // With only two generators, only the first two of the material's three textures are bound.
    E().SetTexGenCount(2);
    // Unit 2's generator is captured before Apply, to show afterwards that it was not touched.
    STexGen third = E().GetTexGen(2);
    materials->ApplyMaterial(0);
    EXPECT_EQ(materials->GetCurrentMaterial(), 0);
    EXPECT_EQ(E().GetTexture(0), materials->GetTextureHandle(1));
    EXPECT_EQ(E().GetTexture(1), materials->GetTextureHandle(2));
    EXPECT_EQ(E().GetTexture(2), -1);
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(0), materials->GetTextureGenerator(1)));
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(1), materials->GetTextureGenerator(2)));
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(2), third));
    materials->RestoreMaterial();
    E().EndFrame();
}

TEST_F(MultiMaterialGl, TextureThatFailedToLoadLeavesTheUnitAsItWas)
{
    E().BeginFrame();
    SMultiMaterialDesc desc = Desc();
    // Records 0 .. 2 are now Missing, A and B, so unit 0 gets the texture that failed to load.
    desc.materials[0].firstTexture = 0; // Missing, A, B
    TRefPtr<CMultiMaterial> materials = Load(desc);
    ASSERT_TRUE(materials);
    // The test holds its own reference to Old.tex and releases it at the end.
    int32_t old = T().Acquire("Textures/Old.tex");
    ASSERT_NE(old, -1);
    E().SetTexGenCount(3);
    E().SetTexture(0, old);
    materials->ApplyMaterial(0);
    // Missing has handle -1, so unit 0 keeps the texture bound before.
    EXPECT_EQ(E().GetTexture(0), old);
    // The next record still binds its texture to the next unit.
    EXPECT_EQ(E().GetTexture(1), T().Find("Textures/A.tex"));
    // The generator is still the record's.
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(0), materials->GetTextureGenerator(0)));
    materials->RestoreMaterial();
    E().EndFrame();
    T().Release(old);
}

TEST_F(MultiMaterialGl, RestoreMaterialPutsBackWhatApplyReplaced)
{
    E().BeginFrame();
    SMultiMaterialDesc desc = Desc();
    SMaterialDesc& m = desc.materials[0];
    // The expectations below show these flags turn on the alpha test and the ambient factor.
    m.renderFlags = 0x02 | 0x20 | 0x40;
    m.alphaRef = 77;
    m.ambient = PackColor(0.2f, 0.4f, 0.6f, 1.0f);
    m.specular = PackColor(1.0f, 0.0f, 0.0f, 1.0f);
    // Two textures: units 0 and 1 receive records 1 and 2.
    m.textureCount = 2;
    TRefPtr<CMultiMaterial> materials = Load(desc);
    ASSERT_TRUE(materials);

    // Four generators, so both textures and their generators are bound.
    E().SetTexGenCount(4);
    // Two distinct generators, so that restoring each unit can be told apart from restoring the
    // other.
    const STexGen before[2] = {STexGen::Make(0, TEXGEN_FIXED, 1, 2, 3, 4), STexGen::Make(2, TEXGEN_NONE)};
    E().SetTexGen(0, before[0]);
    E().SetTexGen(1, before[1]);
    // The alpha test is off with reference 5, values that Apply replaces and Restore must bring
    // back.
    E().SetAlphaTest(false, 5);
    SColor ambient2 = MakeColor(0.5f, 0.5f, 0.5f, 1.0f);
    E().SetAmbientFactor2(ambient2);

    materials->ApplyMaterial(0);
    EXPECT_TRUE(E().GetAlphaTest());
    EXPECT_EQ(E().GetAlphaReference(), 77);
    EXPECT_TRUE(ColorsEqual(E().GetAmbientFactor2(), UnpackColor(m.ambient)));
    EXPECT_TRUE(ColorsEqual(E().GetSpecularColor(), MakeColor(1, 0, 0, 1)));
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(1), materials->GetTextureGenerator(2)));

    materials->RestoreMaterial();
    // -1 means no material is current.
    EXPECT_EQ(materials->GetCurrentMaterial(), -1);
    EXPECT_FALSE(E().GetAlphaTest());
    EXPECT_EQ(E().GetAlphaReference(), 5);
    EXPECT_TRUE(ColorsEqual(E().GetAmbientFactor2(), ambient2));
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(0), before[0]));
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(1), before[1]));
    // Texture bindings stay for the next material to replace.
    EXPECT_EQ(E().GetTexture(0), materials->GetTextureHandle(1));
    // The specular colour is not put back.
    EXPECT_TRUE(ColorsEqual(E().GetSpecularColor(), MakeColor(1, 0, 0, 1)));
    // Restoring again, or applying a material that does not exist, changes nothing.
    materials->RestoreMaterial();
    // Only material 0 exists. Applying index 1 leaves both the current material and the device
    // unchanged.
    materials->ApplyMaterial(1);
    EXPECT_EQ(materials->GetCurrentMaterial(), -1);
    EXPECT_FALSE(E().GetAlphaTest());
    E().EndFrame();
}

TEST_F(MultiMaterialGl, MaterialWithoutFlagsLeavesTheDeviceAlone)
{
    E().BeginFrame();
    SMultiMaterialDesc desc = Desc();
    // No textures and, in this record, no render flags, so Apply has nothing to bind or set.
    desc.materials[0].textureCount = 0;
    // alphaRef is stored but not applied, as the expectations below show, because no flag asks for
    // the alpha test.
    desc.materials[0].alphaRef = 99;
    TRefPtr<CMultiMaterial> materials = Load(desc);
    ASSERT_TRUE(materials);
    E().SetAlphaTest(false, 3);
    SColor ambient2 = E().GetAmbientFactor2();
    STexGen first = E().GetTexGen(0);
    materials->ApplyMaterial(0);
    EXPECT_FALSE(E().GetAlphaTest());
    EXPECT_EQ(E().GetAlphaReference(), 3);
    EXPECT_TRUE(ColorsEqual(E().GetAmbientFactor2(), ambient2));
    EXPECT_TRUE(TexGensEqual(E().GetTexGen(0), first));
    materials->RestoreMaterial();
    E().EndFrame();
}
} // namespace
