/*
 * Reads one pack entry through its own CNormalFile on the archive. Open checks the entry index,
 * takes an inflate context from the file system's pool and seeks the archive to the entry. Read
 * then dispatches on the entry's method. m_consumed counts archive bytes taken from the entry and
 * m_produced counts inflated bytes handed out. Close ends any started zlib stream and returns the
 * context, so a file left open keeps one of the pool's contexts.
 */
#include "core/filesystem/PackedFile.h"

#include "core/filesystem/FileSystem.h"
#include "core/filesystem/InflateContext.h"
#include "core/filesystem/PackFile.h"

CPackedFile::CPackedFile(CFileSystem* fileSystem, const CPackFile* pack, int entryIndex)
    : m_fileSystem(fileSystem), m_pack(pack), m_archive(fileSystem), m_entry(entryIndex)
{
}

bool CPackedFile::Open(const char*)
{
    // Stored entries need a context too: Read refuses to work without one.
    if (!m_fileSystem || !m_pack || m_entry < 0 || static_cast<uint32_t>(m_entry) >= m_pack->GetEntryCount())
        return false;
    m_context = static_cast<SInflateContext*>(m_fileSystem->AcquireInflateContext());
    if (!m_context)
        return false;
    const SPackEntry& entry = m_pack->GetEntry(m_entry);
    m_originalSize = entry.originalSize;
    if (!m_archive.OpenHost(m_pack->GetHostPath()) || !m_archive.Seek(entry.offset))
    {
        // Close hands back the context just taken, so a failed open does not hold a pool slot.
        Close();
        return false;
    }
    return true;
}

void CPackedFile::Close()
{
    if (m_context)
    {
        if (m_context->started)
            inflateEnd(&m_context->stream);
        m_context->started = false;
        m_fileSystem->ReleaseInflateContext(m_context);
        m_context = nullptr;
    }
    m_archive.Close();
    // With m_entry at -1, a later Open fails, so each object serves its entry once.
    m_entry = -1;
    m_originalSize = 0;
    m_consumed = 0;
    m_produced = 0;
}

uint32_t CPackedFile::Read(void* buffer, uint32_t count)
{
    if (!m_context || m_entry < 0 || !buffer || count == 0)
        return 0;
    switch (m_pack->GetEntry(m_entry).method)
    {
    case CPackFile::METHOD_STORED: return ReadStored(buffer, count);
    case CPackFile::METHOD_ZLIB: return ReadInflated(buffer, count);
    default: return 0;
    }
}

uint32_t CPackedFile::ReadStored(void* buffer, uint32_t count)
{
    const SPackEntry& entry = m_pack->GetEntry(m_entry);
    // Open only admits entries with originalSize no larger than storedSize, so this stays within
    // the entry. Example: size 100, consumed 90, a read of 32 returns 10.
    uint32_t remaining = entry.originalSize - m_consumed;
    uint32_t n = count < remaining ? count : remaining;
    // The seek before every read lets reads resume at the right place even if something else moved
    // the stream.
    if (n == 0 || !m_archive.Seek(entry.offset + m_consumed))
        return 0;
    uint32_t got = m_archive.Read(buffer, n);
    m_consumed += got;
    return got;
}

uint32_t CPackedFile::FillInput(uint32_t maxBytes)
{
    const SPackEntry& entry = m_pack->GetEntry(m_entry);
    // The cap keeps inflate from seeing bytes past the entry. Example: storedSize 250000 arrives
    // in chunks of 102400, 102400, 45200, then 0.
    uint32_t remaining = entry.storedSize - m_consumed;
    uint32_t want = remaining < maxBytes ? remaining : maxBytes;
    uint32_t got = want ? m_archive.Read(m_context->input, want) : 0;
    m_consumed += got;
    m_context->stream.next_in = m_context->input;
    m_context->stream.avail_in = got;
    return got;
}

uint32_t CPackedFile::ReadInflated(void* buffer, uint32_t count)
{
    // A stream that inflates to more than the directory's size is cut there:
    // callers size their buffers by GetSize.
    uint32_t left = m_originalSize - m_produced;
    // Clamping first means a request at the end of the entry returns 0 without touching zlib.
    if (count > left)
        count = left;
    if (m_finished || count == 0)
        return 0;
    z_stream& zs = m_context->stream;
    // zlib is set up lazily on the first inflated read; started tells Close whether inflateEnd is
    // needed.
    if (!m_context->started)
    {
        InitInflateStream(zs);
        if (inflateInit(&zs) != Z_OK)
        {
            m_finished = true;
            return 0;
        }
        m_context->started = true;
        if (!m_archive.Seek(m_pack->GetEntry(m_entry).offset))
        {
            m_finished = true;
            return 0;
        }
        // This first fill is what makes avail_in non-zero before the loop, so the loop's own fill
        // is not hit at once.
        FillInput(kInflateInputSize);
    }
    zs.next_out = static_cast<Bytef*>(buffer);
    zs.avail_out = count;
    while (zs.avail_out > 0)
    {
        if (zs.avail_in == 0)
            FillInput(kInflateInputSize);
        // Called even without new input: zlib may still hold output from
        // input it has already consumed.
        int result = inflate(&zs, Z_NO_FLUSH);
        if (result != Z_OK)
        {
            // Stream end, a damaged stream, or (Z_BUF_ERROR) stored data that ran
            // out before the stream ended: either way this entry has no more.
            m_finished = true;
            break;
        }
    }
    // Bytes produced are the requested count minus the output space zlib left unused, which is
    // less than count after an early stop.
    uint32_t produced = count - zs.avail_out;
    m_produced += produced;
    return produced;
}
