#pragma once
// An open entry of a mounted pack archive. Stored entries are read straight
// from the archive; zlib entries are inflated in 100 KB input chunks directly
// into the caller's buffer, with one of the file system's two inflate
// contexts. A damaged stream ends the read early. Reads never return bytes
// from outside the entry.

#include "core/filesystem/File.h"
#include "core/filesystem/NormalFile.h"

class CFileSystem;
class CPackFile;
struct SInflateContext;

class CPackedFile final : public IFile
{
public:
    CPackedFile(CFileSystem* fileSystem, const CPackFile* pack, int entryIndex);
    ~CPackedFile() override { Close(); }

    // Takes an inflate context and opens the archive. The path is not used:
    // the entry was chosen when the file was created.
    bool Open(const char* path) override;
    void Close() override;
    uint32_t GetSize() const override { return m_originalSize; }
    uint32_t Read(void* buffer, uint32_t count) override;

private:
    uint32_t ReadStored(void* buffer, uint32_t count);
    uint32_t ReadInflated(void* buffer, uint32_t count);
    uint32_t FillInput(uint32_t maxBytes);

    CFileSystem* m_fileSystem;
    const CPackFile* m_pack;
    CNormalFile m_archive;
    int m_entry;
    uint32_t m_originalSize = 0;
    uint32_t m_consumed = 0; // bytes of the stored data read from the archive
    uint32_t m_produced = 0; // bytes handed to the caller
    bool m_finished = false; // stream end or error met
    SInflateContext* m_context = nullptr;
};
