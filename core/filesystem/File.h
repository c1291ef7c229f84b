#pragma once
// A readable file: a loose file in a data folder (CNormalFile) or an entry of a
// mounted pack archive (CPackedFile). Files come from CFileSystem::OpenFile and
// must go back through CFileSystem::CloseFile.

#include <cstdint>

class IFile
{
public:
    virtual ~IFile() = default;
    virtual bool Open(const char* path) = 0;
    virtual void Close() = 0;
    virtual uint32_t GetSize() const = 0;
    // Reads up to count bytes; returns how many were read (0 at the end or on error).
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
};
