#include "tests/core/resource/TestResource.h"

#include "core/filesystem/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// An in-memory file that hands out at most `chunk` bytes per Read, the way a
// packed entry may deliver a request in pieces.
class CMemFile final : public IFile
{
  public:
    // claimedSize: what GetSize reports (0: the real size), for files that
    // deliver less than they announce.
    CMemFile(std::string bytes, uint32_t chunk, uint32_t claimedSize = 0)
        : m_bytes(std::move(bytes)), m_chunk(chunk), m_claimed(claimedSize)
    {
    }
    bool Open(const char*) override { return true; }
    void Close() override {}
    uint32_t GetSize() const override
    {
        return m_claimed ? m_claimed : static_cast<uint32_t>(m_bytes.size());
    }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        size_t n = std::min<size_t>({count, m_chunk, m_bytes.size() - m_pos});
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<uint32_t>(n);
    }

  private:
    std::string m_bytes;
    uint32_t m_chunk;
    uint32_t m_claimed;
    size_t m_pos = 0;
};

std::string WithLE32(std::string bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

constexpr size_t kBodySizeField = 12;
} // namespace

TEST(ResourceFile, ReadsBodyInPiecesAndKeepsLinkId)
{
    CTestResource resource(nullptr, -1);
    CMemFile file(MakeResourceFile(42, CTestResource::kType, 7), 5);
    ASSERT_TRUE(resource.ReadFile(&file));
    EXPECT_TRUE(resource.IsLoaded());
    EXPECT_EQ(resource.value, 42u);
    EXPECT_EQ(resource.GetLinkId(), 7u);
    ASSERT_EQ(resource.GetBlockSize(), 32u);
    EXPECT_EQ(resource.GetBlock()[0], 42);

    resource.Unload();
    EXPECT_FALSE(resource.IsLoaded());
    EXPECT_EQ(resource.GetBlock(), nullptr);
}

TEST(ResourceFile, RejectsDamagedFilesAndFreesWhatItRead)
{
    std::string good = MakeResourceFile(1);
    struct SCase
    {
        const char* name;
        std::string bytes;
        uint32_t claimedSize = 0;
    };
    std::vector<SCase> cases = {
        {"bad magic", "XSRC" + good.substr(4)},
        {"another type's tag", MakeResourceFile(1, 3)},
        {"wrong version", WithLE32(good, 8, 99)},
        {"body size not a multiple of 32", WithLE32(good, kBodySizeField, 33)},
        {"body larger than the file", WithLE32(good, kBodySizeField, 64)},
        {"body size near 4 GiB", WithLE32(good, kBodySizeField, 0xFFFFFFE0u)},
        // The test class would happily parse an empty stream, so only the
        // reader itself can refuse these two.
        {"empty body, header alone", WithLE32(good, kBodySizeField, 0).substr(0, kResourceHeaderSize)},
        {"empty body, data after it", WithLE32(good, kBodySizeField, 0)},
        {"truncated header", good.substr(0, 20)},
        {"body cut short by the file", good.substr(0, 40)},
        {"body shorter than the file claims", good.substr(0, 40), 64},
        {"parse failure", MakeResourceFile(CTestResource::kFailParse)},
        {"empty file", ""},
    };
    for (const SCase& c : cases)
    {
        CTestResource resource(nullptr, -1);
        CMemFile first(good, 1 << 20);
        ASSERT_TRUE(resource.ReadFile(&first)); // a failed reload must drop the old body too
        CMemFile file(c.bytes, 1 << 20, c.claimedSize);
        EXPECT_FALSE(resource.ReadFile(&file)) << c.name;
        EXPECT_FALSE(resource.IsLoaded()) << c.name;
        EXPECT_EQ(resource.GetBlock(), nullptr) << c.name;
        EXPECT_EQ(resource.GetBlockSize(), 0u) << c.name;
    }
    CTestResource resource(nullptr, -1);
    EXPECT_FALSE(resource.ReadFile(nullptr));
}

TEST(ResourceFile, LoadsWellFormedBodiesOfEverySize)
{
    // A body of `bodySize` bytes starting with `command`, then `trailing`
    // further bytes that belong to the next record (models carry their meshes
    // right after their own body).
    auto makeFile = [](uint32_t command, uint32_t bodySize, size_t trailing)
    {
        std::vector<uint8_t> bytes(kResourceHeaderSize + bodySize, 0);
        bytes.resize(bytes.size() + trailing, 0xEE);
        WriteResourceHeader(bytes.data(), CTestResource::kType, bodySize, 0);
        for (uint32_t i = 0; i < 4; ++i)
            bytes[kResourceHeaderSize + i] = static_cast<uint8_t>(command >> (8 * i));
        return std::string(bytes.begin(), bytes.end());
    };
    struct SCase
    {
        const char* name;
        uint32_t bodySize;
        size_t trailing;
        uint32_t chunk;
    };
    const SCase cases[] = {
        {"smallest body", 32, 0, 1 << 20},
        {"smallest body, byte by byte", 32, 0, 1},
        {"several blocks", 96, 0, 7},
        {"followed by another record", 32, 64, 1 << 20},
        {"several blocks followed by another record", 128, 32, 3},
    };
    for (const SCase& c : cases)
    {
        CTestResource resource(nullptr, -1);
        uint32_t command = 0x1000 + c.bodySize;
        CMemFile file(makeFile(command, c.bodySize, c.trailing), c.chunk);
        ASSERT_TRUE(resource.ReadFile(&file)) << c.name;
        EXPECT_TRUE(resource.IsLoaded()) << c.name;
        EXPECT_EQ(resource.value, command) << c.name;
        EXPECT_EQ(resource.GetBlockSize(), c.bodySize) << c.name;
        // Exactly the body was read: the next record is still in the file.
        std::string rest(c.trailing + 1, '\0');
        EXPECT_EQ(file.Read(rest.data(), uint32_t(rest.size())),
                  std::min<uint32_t>(c.chunk, uint32_t(c.trailing)))
            << c.name;
        if (c.trailing > 0)
        {
            EXPECT_EQ(uint8_t(rest[0]), 0xEE) << c.name;
        }
    }
}
