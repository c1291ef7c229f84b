#pragma once
// A loose file on the host, read through a C stream. Open(path) resolves a
// data path through the file system (data folders, then the per-user folder);
// OpenHost opens a host path as it is.

#include "core/filesystem/File.h"

#include <cstdio>
#include <string>

class CFileSystem;

class CNormalFile final : public IFile
{
public:
    explicit CNormalFile(const CFileSystem* fileSystem = nullptr) : m_fileSystem(fileSystem) {}
    ~CNormalFile() override { Close(); }

    bool Open(const char* path) override;
    bool OpenHost(const std::string& hostPath);
    void Close() override;
    uint32_t GetSize() const override { return m_size; }
    uint32_t Read(void* buffer, uint32_t count) override;

    bool Seek(uint32_t position);
    void Rewind() { Seek(0); }
    // Moves to the current position rounded up to the next multiple of 32.
    bool SeekAlign32();
    uint32_t GetPosition() const { return m_position; }
    bool IsOpen() const { return m_stream != nullptr; }

private:
    const CFileSystem* m_fileSystem;
    FILE* m_stream = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
};
