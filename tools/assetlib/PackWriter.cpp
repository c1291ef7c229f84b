/*
 * Builds pack archives, either whole in memory (CPackWriter) or streamed to disk one host file at
 * a time (CPackStreamWriter), both in the same layout. A 32-byte header holds the "KCAP" tag,
 * version 1 and the entry count as big-endian u32s. Each entry's stored bytes follow, each
 * starting on a 32-byte boundary. The directory ends the file with one 288-byte record per entry,
 * in the order the entries were added. The streaming writer needs Open, then any number of AddFile
 * calls, then Finish, which writes the directory and then fills in the header that Open left
 * zeroed.
 */
#include "tools/assetlib/PackWriter.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

#include <algorithm>
#include <unistd.h>

namespace
{
// Writes big-endian into four bytes that must already exist in out, so callers resize before
// calling it.
void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}
} // namespace

// Returns an empty string when compress2 fails. The output starts at compressBound, the worst case
// for this input, and is cut to the length compress2 reports back through bound.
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

// There is no stored-instead fallback here: a ZLIB entry keeps its compressed bytes even when they
// are larger than data. originalSize is always the uncompressed length, and method is written as
// given, so any value other than ZLIB keeps data as it is.
void CPackWriter::Add(const std::string& name, const std::string& data, uint32_t method)
{
    SEntry entry{name, method == ZLIB ? ZlibCompress(data) : data, static_cast<uint32_t>(data.size()), method};
    m_entries.push_back(std::move(entry));
}

std::vector<uint8_t> CPackWriter::Build() const
{
    // The header can be complete before any data is written, because every entry is already in
    // memory and the count is known.
    std::vector<uint8_t> out(32, 0);
    std::memcpy(out.data(), "KCAP", 4);
    PutBE32(out, 4, 1);
    PutBE32(out, 8, static_cast<uint32_t>(m_entries.size()));
    std::vector<uint32_t> offsets;
    for (const SEntry& e : m_entries)
    {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), e.stored.begin(), e.stored.end());
        // Pads with zeros up to the next multiple of 32, so the next entry or the directory starts
        // aligned; e.g. a 40-byte entry at offset 32 ends at 72, and the next one starts at 96.
        out.resize((out.size() + 31) & ~size_t{31}, 0);
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const SEntry& e = m_entries[i];
        size_t at = out.size();
        out.resize(at + 288, 0);
        // Names are cut at 255 bytes, so at least one zero byte ends the 256-byte name field;
        // bytes 272 to 287 of each record stay zero.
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
    // fclose runs even when fwrite failed, so the file is always closed, and a failure while
    // flushing at close also counts as a write error.
    ok = std::fclose(f) == 0 && ok;
    if (!ok && error)
        *error = "cannot write " + path;
    return ok;
}

namespace
{
// 64 KiB for each of the two buffers, whatever the file sizes.
constexpr size_t kStreamBuffer = size_t(1) << 16;

// Returns false so that callers can write return Fail(...) in one step; error may be null.
bool Fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    return false;
}
} // namespace

CPackStreamWriter::~CPackStreamWriter()
{
    // Closing without Finish leaves the header zeroed and writes no directory.
    if (m_file) std::fclose(m_file);
}

bool CPackStreamWriter::Open(const std::string& path, std::string* error)
{
    m_path = path;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return Fail(error, "cannot create " + path);
    m_in.resize(kStreamBuffer);
    m_out.resize(kStreamBuffer);
    // The header is written last, when the entry count is known.
    std::vector<uint8_t> zeros(32, 0);
    // Placeholder zeros, so the first entry's data starts at offset 32.
    if (std::fwrite(zeros.data(), 1, zeros.size(), m_file) != zeros.size())
        return Fail(error, "cannot write " + path);
    m_position = 32;
    return true;
}

bool CPackStreamWriter::CopyStored(std::FILE* in, uint64_t size, std::string* error)
{
    for (uint64_t left = size; left > 0;)
    {
        size_t want = size_t(std::min<uint64_t>(left, m_in.size()));
        // A short read means the file is now shorter than the size AddFile measured.
        if (std::fread(m_in.data(), 1, want, in) != want)
            return Fail(error, "the file changed while being read");
        if (std::fwrite(m_in.data(), 1, want, m_file) != want) return Fail(error, "cannot write " + m_path);
        left -= want;
    }
    return true;
}

// Deflates size bytes of in; written is what the stream took. Stops early (with
// written > size) as soon as the entry would be larger than stored.
bool CPackStreamWriter::Deflate(std::FILE* in, uint64_t size, uint64_t& written, std::string* error)
{
    z_stream stream = {};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return Fail(error, "out of memory");
    written = 0;
    bool ok = true;
    uint64_t left = size;
    int flush = Z_NO_FLUSH;
    do
    {
        // Input is refilled only once zlib has consumed the previous chunk, and never after the
        // last chunk. From then on deflate is called with Z_FINISH until it reports Z_STREAM_END,
        // draining whatever it still holds.
        if (stream.avail_in == 0 && flush == Z_NO_FLUSH)
        {
            size_t want = size_t(std::min<uint64_t>(left, m_in.size()));
            if (std::fread(m_in.data(), 1, want, in) != want)
            {
                ok = Fail(error, "the file changed while being read");
                break;
            }
            left -= want;
            stream.next_in = m_in.data();
            stream.avail_in = uInt(want);
            // An empty file finishes on its first pass: want is 0, the read of 0 bytes succeeds,
            // and Z_FINISH is set at once.
            if (left == 0) flush = Z_FINISH;
        }
        stream.next_out = m_out.data();
        stream.avail_out = uInt(m_out.size());
        int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
        {
            ok = Fail(error, "compression failed");
            break;
        }
        size_t produced = m_out.size() - stream.avail_out;
        if (std::fwrite(m_out.data(), 1, produced, m_file) != produced)
        {
            ok = Fail(error, "cannot write " + m_path);
            break;
        }
        written += produced;
        // This check comes before the Z_STREAM_END check, so an empty file, whose zlib stream is
        // never empty, always returns with written > 0 = size and ends up stored.
        if (written > size) break; // growing: the caller stores it instead
        if (result == Z_STREAM_END) break;
    } while (true);
    // Frees zlib's state on every path that got past deflateInit.
    deflateEnd(&stream);
    return ok;
}

bool CPackStreamWriter::AddFile(const std::string& name, const std::string& hostPath, uint32_t method,
                                std::string* error)
{
    if (!m_file) return Fail(error, "the archive is not open");
    std::FILE* in = std::fopen(hostPath.c_str(), "rb");
    if (!in) return Fail(error, "cannot read " + hostPath);
    // The size comes from seeking to the end; CopyStored and Deflate then read exactly that many
    // bytes.
    bool ok = std::fseek(in, 0, SEEK_END) == 0;
    const long end = ok ? std::ftell(in) : -1;
    ok = ok && end >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
    const uint64_t size = ok ? uint64_t(end) : 0;
    // Sizes and offsets are 32-bit fields.
    if (ok && (size > 0xFFFFFFFFu || m_position + size + 64 > 0xFFFFFFFFu))
    {
        std::fclose(in);
        return Fail(error, hostPath + " does not fit an archive (4 GiB at most)");
    }
    // storedSize starts as the full size, which is right for stored entries and is replaced after
    // compression. Any method other than ZLIB becomes 0.
    SEntry entry{name, uint32_t(size), uint32_t(size), uint32_t(m_position),
                 method == CPackWriter::ZLIB ? 1u : 0u};
    // Seeking to the aligned position past the previous entry's end leaves a gap that reads as
    // zeros, and that gap is the padding.
    ok = ok && std::fseek(m_file, long(m_position), SEEK_SET) == 0;
    if (ok && entry.method == 1)
    {
        uint64_t written = 0;
        ok = Deflate(in, size, written, error);
        if (ok && written <= size)
            entry.storedSize = uint32_t(written);
        else if (ok)
        {
            // Larger than the file itself: stored, over what was written.
            entry.method = 0;
            // Both files go back to the start, and the stored copy overwrites the compressed
            // bytes. Compressed bytes that went past the stored copy's end are overwritten by the
            // next entry or cut off by Finish.
            ok = std::fseek(in, 0, SEEK_SET) == 0 && std::fseek(m_file, long(m_position), SEEK_SET) == 0 &&
                 CopyStored(in, size, error);
        }
    }
    else if (ok)
        ok = CopyStored(in, size, error);
    else if (error && error->empty())
        *error = "cannot read " + hostPath;
    std::fclose(in);
    if (!ok) return false;
    // The next entry's offset is this entry's end rounded up to 32; e.g. offset 32 with 40 stored
    // bytes gives 96.
    m_position = (uint64_t(entry.offset) + entry.storedSize + 31) & ~uint64_t(31);
    m_entries.push_back(std::move(entry));
    return true;
}

bool CPackStreamWriter::Finish(std::string* error)
{
    if (!m_file) return Fail(error, "the archive is not open");
    // The directory is built in memory, in the same 288-byte record layout that CPackWriter::Build
    // uses.
    std::vector<uint8_t> directory(m_entries.size() * 288, 0);
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const SEntry& e = m_entries[i];
        const size_t at = i * 288;
        std::memcpy(directory.data() + at, e.name.data(), e.name.size() < 255 ? e.name.size() : 255);
        PutBE32(directory, at + 256, e.originalSize);
        PutBE32(directory, at + 260, e.storedSize);
        PutBE32(directory, at + 264, e.offset);
        PutBE32(directory, at + 268, e.method);
    }
    std::vector<uint8_t> header(32, 0);
    std::memcpy(header.data(), "KCAP", 4);
    PutBE32(header, 4, 1);
    PutBE32(header, 8, uint32_t(m_entries.size()));
    // The directory ends the file: anything a stored-instead entry left
    // beyond it is cut off.
    bool ok = std::fseek(m_file, long(m_position), SEEK_SET) == 0 &&
              std::fwrite(directory.data(), 1, directory.size(), m_file) == directory.size() &&
              std::fflush(m_file) == 0 &&
              ftruncate(fileno(m_file), off_t(m_position + directory.size())) == 0 &&
              std::fseek(m_file, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), m_file) == header.size();
    // The chain above flushes before ftruncate, so buffered bytes are in the file before its
    // length is set, and it writes the header last at offset 0. fclose runs before ok is tested,
    // so the file is closed even after a failed write.
    ok = std::fclose(m_file) == 0 && ok;
    // Later calls then fail with "the archive is not open", and the destructor does not close the
    // file a second time.
    m_file = nullptr;
    return ok || Fail(error, "cannot write " + m_path);
}
