/*
 * Checks and writes the fixed resource header: "RSRC", a four-character type tag, then the
 * little-endian version, body size and link id. The table maps each type index to a display name,
 * tag and version. Both check and write take the tag and version from the same row, so changing a
 * row changes both what is written and what is accepted.
 */
#include "core/filesystem/ResourceHeader.h"

#include <cstring>

namespace
{
constexpr SResourceTypeInfo kTypes[kResourceTypeCount] = {
    {"LUA", "LUA ", 1, 0},
    {"TEXTURE 2D", "TEXT", 1, 2},
    {"FONT", "FONT", 1, 17},
    {"MODEL", "MDEL", 2, 0},
    {"MESH", "MESH", 1, 0},
    {"VERTEX BUFFER", "VTXB", 1, 6},
    {"INTERLEAVED VERTEX BUFFER", "IVXB", 1, 6},
    {"PRIMITIVE BUFFER", "PRIB", 1, 7},
    {"INDEX BUFFER", "IDXB", 1, 5},
    {"MULTI MATERIAL", "MMAT", 1, 0},
    {"ANIM", "ANIM", 1, 10},
    {"ANIM GRAPH", "ANIG", 1, 11},
    {"PARTICLE SYSTEM", "PARS", 1, 15},
    {"SOUND FX", "SND ", 1, 14},
    {"SOUND OGG", "OGG ", 1, 14},
    {"VERTEX_SHADER", "VSHD", 1, 18},
    {"PIXEL_SHADER", "PsHD", 1, 18},
};

uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
} // namespace

const SResourceTypeInfo* GetResourceTypeInfo(int type)
{
    // An out-of-range type gives null; CheckResourceHeader rejects it and WriteResourceHeader then
    // leaves tag and version zero.
    return type >= 0 && type < kResourceTypeCount ? &kTypes[type] : nullptr;
}

bool CheckResourceHeader(const uint8_t* data, uint32_t size, int type, SResourceHeader* out)
{
    const SResourceTypeInfo* info = GetResourceTypeInfo(type);
    if (!info || !data || size < kResourceHeaderSize)
        return false;
    if (std::memcmp(data, "RSRC", 4) != 0 || std::memcmp(data + 4, info->tag, 4) != 0)
        return false;
    uint32_t version = ReadLE32(data + 8), bodySize = ReadLE32(data + 12);
    // The body size must be a multiple of 32: 96 passes, 100 fails.
    if (version != info->version || bodySize % 32 != 0)
        return false;
    // out is optional and is filled only after every check has passed.
    if (out)
    {
        std::memcpy(out->tag, data + 4, 4);
        out->version = version;
        out->bodySize = bodySize;
        out->linkId = ReadLE32(data + 16);
    }
    return true;
}

void WriteResourceHeader(uint8_t* out, int type, uint32_t bodySize, uint32_t linkId)
{
    // Zeroing the whole header first leaves every byte not set below at zero, including tag and
    // version for an unknown type.
    std::memset(out, 0, kResourceHeaderSize);
    const SResourceTypeInfo* info = GetResourceTypeInfo(type);
    std::memcpy(out, "RSRC", 4);
    if (info)
    {
        std::memcpy(out + 4, info->tag, 4);
        WriteLE32(out + 8, info->version);
    }
    WriteLE32(out + 12, bodySize);
    WriteLE32(out + 16, linkId);
}
