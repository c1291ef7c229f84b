#include "tools/assetlib/PackWriter.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace
{
void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}
} // namespace

std::string ZlibCompress(const std::string& data)
{
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    std::string out(bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(bound);
    return out;
}

void CPackWriter::Add(const std::string& name, const std::string& data, uint32_t method)
{
    SEntry entry{name, method == ZLIB ? ZlibCompress(data) : data, static_cast<uint32_t>(data.size()), method};
    m_entries.push_back(std::move(entry));
}

std::vector<uint8_t> CPackWriter::Build() const
{
    std::vector<uint8_t> out(32, 0);
    std::memcpy(out.data(), "KCAP", 4);
    PutBE32(out, 4, 1);
    PutBE32(out, 8, static_cast<uint32_t>(m_entries.size()));
    std::vector<uint32_t> offsets;
    for (const SEntry& e : m_entries)
    {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), e.stored.begin(), e.stored.end());
        out.resize((out.size() + 31) & ~size_t{31}, 0);
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const SEntry& e = m_entries[i];
        size_t at = out.size();
        out.resize(at + 288, 0);
        std::memcpy(out.data() + at, e.name.data(), e.name.size() < 255 ? e.name.size() : 255);
        PutBE32(out, at + 256, e.originalSize);
        PutBE32(out, at + 260, static_cast<uint32_t>(e.stored.size()));
        PutBE32(out, at + 264, offsets[i]);
        PutBE32(out, at + 268, e.method);
    }
    return out;
}

bool CPackWriter::WriteFile(const std::string& path, std::string* error) const
{
    std::vector<uint8_t> bytes = Build();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
    {
        if (error)
            *error = "cannot create " + path;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok && error)
        *error = "cannot write " + path;
    return ok;
}
