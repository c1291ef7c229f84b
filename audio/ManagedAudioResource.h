#pragma once
// Base of the audio resources (sound effects and music). Unlike the other
// resources they are plain files with no resource header: the whole file is
// read into memory (tagged as audio memory) and kept there until unload,
// because sound effects play their samples in place and music decodes from
// the compressed data while it plays.
//
// Contract:
// - Load (name) reads GetFilePath (name) through the file system; the name
//   stays the resource's key. A missing, empty or unreadable file fails.
// - ParseBody sees the file through m_stream and may keep pointers into
//   GetData () until Unload.
// - Subclasses that build more override Unload and call it from their own
//   destructor.

#include "audio/AudioManaged.h"
#include "core/resource/ManagedResource.h"

#include <cstdint>
#include <string>
#include <string_view>

class IAllocator;

namespace Audio
{
class IManagedAudioResource : public IManagedResource, public IAudioManaged
{
  public:
    IManagedAudioResource(IResourceManager* manager, int32_t handle, CAudioManager* audio)
        : IManagedResource(manager, handle), IAudioManaged(audio)
    {
    }
    ~IManagedAudioResource() override;

    bool Load(std::string_view name) override;
    // Reads the whole file (no header) and parses it.
    bool ReadFile(IFile* file) override;
    void Unload() override;

    // The file that holds the resource of a given name.
    virtual std::string GetFilePath(std::string_view name) const { return std::string(name); }

    const uint8_t* GetData() const { return m_data; }
    uint32_t GetDataSize() const { return m_dataSize; }

  private:
    bool ReadWhole(IFile* file);

    uint8_t* m_data = nullptr;
    uint32_t m_dataSize = 0;
    IAllocator* m_dataAllocator = nullptr;
};
} // namespace Audio
