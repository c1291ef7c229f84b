// Saved-game slot files: "slot<i>.dat" in the per-user folder, each holding
// one fixed-size record. Built on the per-user file operations, so every
// write goes through a temporary file and a rename.

#include "core/filesystem/FileSystem.h"

std::string CFileSystem::GetSlotPath(int index) const
{
    // Without a per-user folder there is nowhere safe to put saves; a bare
    // "slot0.dat" would land in whatever the working directory happens to be.
    if (index < 0 || GetUserDir().empty()) return {};
    return GetUserDir() + "slot" + std::to_string(index) + ".dat";
}

int CFileSystem::InitSaveSlots(int count, const void* defaultRecord, uint32_t recordSize)
{
    if (count <= 0 && recordSize == 0) return FILE_STATUS_WRONG_SIZE;
    m_slotCount = count > 0 ? count : 0;
    m_slotSize = recordSize;
    for (int i = 0; i < m_slotCount; ++i)
    {
        std::string path = GetSlotPath(i);
        if (path.empty()) return FILE_STATUS_CANNOT_WRITE;
        int status = CheckUserFile(path, recordSize);
        if (status == FILE_STATUS_WRONG_SIZE)
        {
            if (DeleteUserFile(path) != FILE_STATUS_OK) return FILE_STATUS_CANNOT_WRITE;
            status = FILE_STATUS_CANNOT_READ;
        }
        if (status != FILE_STATUS_OK &&
            (!defaultRecord || WriteUserFile(path, defaultRecord, recordSize) != FILE_STATUS_OK))
            return FILE_STATUS_CANNOT_WRITE;
    }
    return FILE_STATUS_OK;
}

int CFileSystem::ReadSlotFile(int index, void* record, uint32_t size)
{
    std::string path = GetSlotPath(index);
    if (path.empty() || !record) return FILE_STATUS_CANNOT_READ;
    return ReadUserFile(path, record, size);
}

int CFileSystem::WriteSlotFile(int index, const void* record, uint32_t size)
{
    std::string path = GetSlotPath(index);
    if (path.empty() || !record) return FILE_STATUS_CANNOT_WRITE;
    return WriteUserFile(path, record, size);
}

int CFileSystem::DeleteSlotFile(int index)
{
    std::string path = GetSlotPath(index);
    if (path.empty()) return FILE_STATUS_CANNOT_WRITE;
    return DeleteUserFile(path);
}

int CFileSystem::DeleteAllSlotFiles()
{
    for (int i = 0; i < m_slotCount; ++i)
        DeleteSlotFile(i);
    return FILE_STATUS_OK;
}
