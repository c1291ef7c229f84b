/*
 * Loads an audio resource by reading the entire file into memory from the resource's allocator,
 * attaching m_stream over that memory and letting the subclass's ParseBody read through the
 * stream. Load opens the file and names the resource. ReadFile clears old state, reads and parses,
 * and marks the resource loaded or not. Unload detaches the stream before freeing the memory it
 * points into.
 */
#include "audio/ManagedAudioResource.h"

#include "core/filesystem/File.h"
#include "core/filesystem/FileSystem.h"
#include "core/filesystem/ResourceHeader.h"
#include "core/memory/MemoryManager.h"

namespace Audio
{
IManagedAudioResource::~IManagedAudioResource()
{
    IManagedAudioResource::Unload();
}

void IManagedAudioResource::Unload()
{
    // The stream is detached first so that it never refers to memory that has already been freed.
    m_stream.Detach();
    if (m_data) m_dataAllocator->Free(m_data);
    m_data = nullptr;
    m_dataSize = 0;
    m_dataAllocator = nullptr;
    IManagedResource::Unload();
}

bool IManagedAudioResource::ReadWhole(IFile* file)
{
    uint32_t size = file->GetSize();
    if (size == 0) return false;
    const SResourceTypeInfo* type = GetResourceTypeInfo(GetType());
    m_dataAllocator = &GetAllocator();
    m_data = static_cast<uint8_t*>(m_dataAllocator->Alloc(size, type ? type->memoryCategory : MEMCAT_AUDIO));
    if (!m_data) return false;
    m_dataSize = size;
    // A read may return fewer bytes than asked, so the loop keeps reading until the file's size is
    // covered; a zero or over-long return fails instead of spinning forever.
    for (uint32_t got = 0; got < size;)
    {
        uint32_t n = file->Read(m_data + got, size - got);
        if (n == 0 || n > size - got) return false;
        got += n;
    }
    return m_stream.Attach(m_data, m_dataSize);
}

bool IManagedAudioResource::ReadFile(IFile* file)
{
    Unload();
    bool ok = file && ReadWhole(file) && ParseBody();
    if (!ok) Unload();
    SetLoaded(ok);
    return ok;
}

bool IManagedAudioResource::Load(std::string_view name)
{
    CFileSystem* fs = CFileSystem::Get();
    std::string path = GetFilePath(name);
    IFile* file = fs && !path.empty() ? fs->OpenFile(path) : nullptr;
    if (!file) return false;
    SetName(name);
    bool ok = ReadFile(file);
    fs->CloseFile(file);
    return ok;
}
} // namespace Audio
