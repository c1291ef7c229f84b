#pragma once
// The 32-byte header that starts every binary resource file (little-endian):
// magic "RSRC", a four-character type tag, a version, the body size (a multiple
// of 32) and a link id, then 12 reserved bytes. The body follows.

#include <cstdint>

constexpr uint32_t kResourceHeaderSize = 32;
constexpr int kResourceTypeCount = 17;

struct SResourceTypeInfo
{
    const char* name; // "TEXTURE 2D"
    char tag[5];      // "TEXT"
    uint32_t version;
    int memoryCategory;
};

// Type ids 0 .. 16; null for any other id.
const SResourceTypeInfo* GetResourceTypeInfo(int type);

struct SResourceHeader
{
    char tag[4];
    uint32_t version;
    uint32_t bodySize;
    uint32_t linkId;
};

// Decodes the 32 bytes at data and checks them against the expected type:
// magic, tag, version, body size a multiple of 32. False on any mismatch.
bool CheckResourceHeader(const uint8_t* data, uint32_t size, int type, SResourceHeader* out = nullptr);
// Writes a header for the given type into out[32].
void WriteResourceHeader(uint8_t* out, int type, uint32_t bodySize, uint32_t linkId);
