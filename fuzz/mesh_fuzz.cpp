// Geometry records over arbitrary bytes: the input is read as a sequence of
// nested resource records (multi-materials, meshes with their buffers, and
// stand-alone vertex, interleaved, index and primitive buffers), each chosen
// by the type tag at the current position, until one fails or the input
// ends. Whatever loads must be safe to draw through client arrays: every
// stream and index lies inside its data, every index names a vertex, every
// material's textures lie inside the texture table. The checks touch every
// byte a draw would read so that the sanitizer sees a stray pointer.

#include "core/filesystem/File.h"
#include "engine/geometry/IndexBuffer.h"
#include "engine/geometry/InterleavedVertexBuffer.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/MultiMaterial.h"
#include "engine/geometry/PrimitiveBuffer.h"
#include "engine/geometry/VertexBuffer.h"
#include "engine/materials/MaterialTypesManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Engine;

namespace
{
// Reads the input bytes in place. A single position is shared by successive record loads, so each
// record starts where the previous one stopped reading. Open always succeeds and ignores the name.
class CMemoryFile final : public IFile
{
  public:
    // The size is cut to 32 bits; the entry point refuses inputs over 1 << 24 bytes, so it fits.
    CMemoryFile(const uint8_t* data, size_t size) : m_data(data), m_size(uint32_t(size)) {}
    bool Open(const char*) override { return true; }
    void Close() override {}
    uint32_t GetSize() const override { return m_size; }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        // Position never passes size, so the subtraction cannot wrap, and a read at the end
        // returns 0. For example, size 10, position 8 and count 4 give n = 2.
        uint32_t n = std::min(count, m_size - m_position);
        if (n) std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        return n;
    }
    // Returns null when fewer than 8 bytes remain, because the caller compares the tag in bytes 4
    // to 7.
    const uint8_t* Peek() const { return m_size - m_position >= 8 ? m_data + m_position : nullptr; }

  private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
};

volatile uint32_t g_sink;

void Check(bool condition)
{
    if (!condition) std::abort();
}

void Touch(const uint8_t* begin, uint64_t size)
{
    uint32_t sum = 0;
    // Reads every byte, so a range outside the allocation shows up under the sanitizer; the
    // volatile store keeps the loop from being removed.
    for (uint64_t i = 0; i < size; ++i)
        sum += begin[i];
    g_sink = sum;
}

// The data must lie inside the body block the buffer was read into.
void CheckInBody(const IBuffer& buffer, const uint8_t* begin, uint64_t size)
{
    const uint8_t* block = buffer.GetBlock();
    // begin is checked against block before the subtraction, and the sum is taken in 64 bits so a
    // huge size cannot wrap past the check.
    Check(begin >= block && uint64_t(begin - block) + size <= buffer.GetBlockSize());
    Touch(begin, size);
}

void CheckVertexBuffer(const CVertexBuffer& vb)
{
    // There must be exactly one stream per attribute in the format.
    Check(vb.GetStreamCount() == CountAttributes(vb.GetFormat()));
    CheckInBody(vb, vb.GetData(0), vb.GetDataSize());
    for (uint32_t i = 0; i < vb.GetStreamCount(); ++i)
    {
        const SVertexStream* s = vb.GetStreamAt(i);
        Check(s->vertexCount == vb.GetVertexCount());
        Check(uint64_t(s->offset) + s->size <= vb.GetDataSize());
        // The product is taken in 64 bits, so a large vertex count cannot wrap below the stream
        // size.
        Check(uint64_t(vb.GetVertexCount()) * GetAttributeSize(s->flag) <= s->size);
        // A lookup by the stream's flag must give back this very stream.
        Check(vb.GetStream(s->flag) == s);
    }
}

void CheckIndexBuffer(const CIndexBuffer& ib, uint32_t vertexCount)
{
    const uint8_t* indices = ib.GetIndices(0);
    CheckInBody(ib, indices, uint64_t(ib.GetIndexCount()) * ib.GetIndexSize());
    // Byte 1 of the buffer's data must hold the primitive type.
    Check(ib.GetData(0)[1] == uint8_t(ib.GetPrimitive()));
    for (uint32_t i = 0; i < ib.GetIndexCount(); ++i)
        Check(ib.GetIndex(i) < vertexCount);
}

void CheckMesh(const CMesh& mesh)
{
    const CVertexBuffer* vb = mesh.GetVertexBuffer();
    Check(vb != nullptr);
    CheckVertexBuffer(*vb);
    for (uint32_t p = 0; p < mesh.GetPartCount(); ++p)
    {
        const CIndexBuffer* ib = mesh.GetPartIndexBuffer(p);
        Check(ib != nullptr);
        CheckIndexBuffer(*ib, vb->GetVertexCount());
        // What a draw reads: every attribute of every indexed vertex.
        for (uint32_t i = 0; i < ib->GetIndexCount(); ++i)
            for (uint32_t s = 0; s < vb->GetStreamCount(); ++s)
            {
                const SVertexStream* stream = vb->GetStreamAt(s);
                uint32_t size = GetAttributeSize(stream->flag);
                // The attribute address is base + stream offset + index * attribute size. For
                // example, offset 48, index 3 and size 12 give byte 84.
                CheckInBody(*vb, vb->GetData(0) + stream->offset + uint64_t(ib->GetIndex(i)) * size, size);
            }
    }
    // Only when an extra block exists, ranges 0 to 3 must be readable and lie inside the vertices.
    for (uint32_t r = 0; mesh.GetExtraBlock() && r < 4; ++r)
    {
        uint32_t first = 0, count = 0;
        Check(mesh.GetInfluenceRange(r, &first, &count));
        Check(uint64_t(first) + count <= vb->GetVertexCount());
    }
}

void CheckMultiMaterial(const CMultiMaterial& mm)
{
    for (uint32_t i = 0; i < mm.GetMaterialCount(); ++i)
    {
        const SMaterialRecord* m = mm.GetMaterial(i);
        Check(m->type < CMaterialTypesManager::kTypeCount);
        if (m->textureCount == 0) continue;
        // firstTexture is signed, so it is checked for being non-negative before the unsigned
        // cast. The sum is taken in 64 bits.
        Check(m->firstTexture >= 0 &&
              uint64_t(uint32_t(m->firstTexture)) + m->textureCount <= mm.GetTextureCount());
        for (uint32_t t = 0; t < m->textureCount; ++t)
        {
            const STextureRecord* record = mm.GetTextureRecord(uint32_t(m->firstTexture) + t);
            Check(record != nullptr);
            // Each name must end with a NUL inside its fixed array.
            Check(std::strlen(record->name) < sizeof record->name);
            g_sink = mm.GetTextureGenerator(uint32_t(m->firstTexture) + t).kind;
        }
    }
}

// Loads one T from the file's current position, checks it and releases it. A failed load returns
// false, which ends the record loop.
template <class T, class F> bool ReadOne(CMemoryFile& file, F check)
{
    T* resource = LoadEngineResource<T>(nullptr, &file);
    if (!resource) return false;
    check(*resource);
    resource->Release();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) return 0;
    CMemoryFile file(data, size);
    // At most 16 records per input.
    for (int records = 0; records < 16; ++records)
    {
        const uint8_t* next = file.Peek();
        if (!next) break;
        bool ok = false;
        // An unknown tag leaves ok false, which ends the loop.
        if (std::memcmp(next + 4, "MMAT", 4) == 0)
            ok = ReadOne<CMultiMaterial>(file, CheckMultiMaterial);
        else if (std::memcmp(next + 4, "MESH", 4) == 0)
            ok = ReadOne<CMesh>(file, CheckMesh);
        else if (std::memcmp(next + 4, "VTXB", 4) == 0)
            ok = ReadOne<CVertexBuffer>(file, CheckVertexBuffer);
        else if (std::memcmp(next + 4, "IDXB", 4) == 0)
            ok = ReadOne<CIndexBuffer>(file, [](const CIndexBuffer& ib) { CheckIndexBuffer(ib, 0x10000); });
        else if (std::memcmp(next + 4, "IVXB", 4) == 0)
            ok = ReadOne<CInterleavedVertexBuffer>(
                file, [](const CInterleavedVertexBuffer& vb)
                { CheckInBody(vb, vb.GetData(0), uint64_t(vb.GetStride()) * vb.GetVertexCount()); });
        else if (std::memcmp(next + 4, "PRIB", 4) == 0)
            ok = ReadOne<CPrimitiveBuffer>(
                file,
                [](const CPrimitiveBuffer& pb)
                {
                    const uint8_t* vertices = pb.GetBlockVertices(0);
                    // When a block has no vertices, there is nothing to check.
                    if (vertices)
                        CheckInBody(pb, vertices, uint64_t(pb.GetBlockVertexCount(0)) * pb.GetStride());
                });
        if (!ok) break;
    }
    return 0;
}
