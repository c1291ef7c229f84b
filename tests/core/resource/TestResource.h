#pragma once
// A resource class for the manager tests: its body is one 32-bit command
// (little-endian) padded to 32 bytes. Counts objects and parses so tests can
// see loads and deletions.

#include "core/filesystem/ResourceHeader.h"
#include "core/resource/ResourceManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTestResource : public IManagedResource
{
  public:
    static constexpr uint32_t kFailParse = 0xBAD;
    static constexpr uint32_t kAcquireSelf = 0x5E1F;
    static constexpr int kType = 1;

    static inline int s_live = 0;
    static inline int s_parses = 0;
    // Runs in the middle of every parse: the resource's slot is still loading.
    static inline std::function<void()> s_duringParse;

    CTestResource(IResourceManager* manager, int32_t handle) : IManagedResource(manager, handle) { ++s_live; }
    ~CTestResource() override { --s_live; }

    int GetType() const override { return kType; }
    bool ParseBody() override
    {
        ++s_parses;
        value = 0;
        m_stream.ReadValue(value);
        if (s_duringParse) s_duringParse();
        if (value == kAcquireSelf) nestedHandle = GetManager()->Acquire(GetName());
        return value != kFailParse;
    }

    uint32_t value = 0;
    int32_t nestedHandle = -2;
};

using CTestManager = CResourceManager<CTestResource, CTestResource::kType>;

inline std::string MakeResourceFile(uint32_t command, int type = CTestResource::kType, uint32_t linkId = 0)
{
    std::vector<uint8_t> bytes(kResourceHeaderSize + 32, 0);
    WriteResourceHeader(bytes.data(), type, 32, linkId);
    for (int i = 0; i < 4; ++i)
        bytes[kResourceHeaderSize + i] = static_cast<uint8_t>(command >> (8 * i));
    return std::string(bytes.begin(), bytes.end());
}
