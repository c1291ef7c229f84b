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

void PutLE32(std::string& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
}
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
        {"wrong version", good},
        {"body size not a multiple of 32", good},
        {"body larger than the file", good},
        {"body size near 4 GiB", good},
        {"truncated header", good.substr(0, 20)},
        {"body cut short by the file", good.substr(0, 40)},
        {"body shorter than the file claims", good.substr(0, 40), 64},
        {"parse failure", MakeResourceFile(CTestResource::kFailParse)},
        {"empty file", ""},
    };
    PutLE32(cases[2].bytes, 8, 99);
    PutLE32(cases[3].bytes, 12, 33);
    PutLE32(cases[4].bytes, 12, 64);
    PutLE32(cases[5].bytes, 12, 0xFFFFFFE0u);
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
