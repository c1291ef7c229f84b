#include "core/resource/Resource.h"

#include "core/filesystem/File.h"
#include "core/filesystem/FileSystem.h"
#include "core/filesystem/ResourceHeader.h"
#include "core/memory/MemoryManager.h"
#include "core/resource/ManagedResource.h"

IResource::~IResource()
{
    IResource::Unload();
}

void IResource::Unload()
{
    m_stream.Detach();
    if (m_block) m_blockAllocator->Free(m_block);
    m_block = nullptr;
    m_blockSize = 0;
    m_blockAllocator = nullptr;
    m_loaded = false;
}

// Reads until count bytes arrived; a file may deliver a request in pieces.
static bool ReadExactly(IFile* file, uint8_t* out, uint32_t count)
{
    while (count > 0)
    {
        uint32_t got = file->Read(out, count);
        if (got == 0 || got > count) return false;
        out += got;
        count -= got;
    }
    return true;
}

bool IResource::ReadBody(IFile* file)
{
    uint8_t header[kResourceHeaderSize];
    SResourceHeader info;
    if (!ReadExactly(file, header, kResourceHeaderSize) ||
        !CheckResourceHeader(header, kResourceHeaderSize, GetType(), &info))
        return false;
    m_linkId = info.linkId;
    // A body larger than what the file holds cannot be read; refusing it here
    // keeps a damaged size field from reserving gigabytes first.
    uint32_t fileSize = file->GetSize();
    if (fileSize < kResourceHeaderSize || info.bodySize > fileSize - kResourceHeaderSize) return false;
    // Every format starts its body with at least a count, so an empty body is
    // a damaged file: the stream cannot be attached to nothing.
    if (info.bodySize == 0) return false;
    IAllocator& allocator = GetAllocator();
    const SResourceTypeInfo* type = GetResourceTypeInfo(GetType());
    m_block = static_cast<uint8_t*>(allocator.Alloc(info.bodySize, type ? type->memoryCategory : 0));
    if (!m_block) return false;
    m_blockAllocator = &allocator;
    m_blockSize = info.bodySize;
    return ReadExactly(file, m_block, m_blockSize) && m_stream.Attach(m_block, m_blockSize);
}

bool IResource::ReadFile(IFile* file)
{
    Unload();
    bool ok = file && ReadBody(file) && ParseBody();
    if (!ok) Unload();
    m_loaded = ok;
    return ok;
}

bool IManagedResource::Load(std::string_view name)
{
    CFileSystem* fs = CFileSystem::Get();
    IFile* file = fs ? fs->OpenFile(name) : nullptr;
    if (!file) return false;
    SetName(name);
    bool ok = ReadFile(file);
    fs->CloseFile(file);
    return ok;
}
