#pragma once
// A resource read from a binary resource file: the 32-byte header, then a body
// that the subclass parses.
//
// ReadFile keeps the body in a memory block owned by the resource (taken from
// the allocator under the type's memory category) and exposes it through
// m_stream while ParseBody runs; the block stays alive until Unload so that
// parsers may keep pointers into it. Every size comes from the file and is
// checked against the file's real size before anything is allocated; an empty
// body fails the load like any other damage.
//
// Subclasses that build more than the block override Unload and must call
// their own Unload from their destructor too: the base destructor can only
// reach the base Unload.

#include "core/filesystem/StreamIn.h"
#include "core/refcount/RefCounted.h"

#include <cstdint>

class IAllocator;
class IFile;

class IResource : public IRefCounted
{
  public:
    IResource() = default;
    ~IResource() override;

    // Reads header and body from an open file and calls ParseBody. On any
    // failure everything read is freed again. Returns (and keeps) the result.
    virtual bool ReadFile(IFile* file);
    // Resource type id 0 .. 16 (see ResourceHeader.h).
    virtual int GetType() const = 0;
    // Frees the body block, detaches the stream, clears loaded.
    virtual void Unload();
    // Builds the resource from m_stream, which covers the whole body.
    virtual bool ParseBody() = 0;

    bool IsLoaded() const { return m_loaded; }
    uint32_t GetLinkId() const { return m_linkId; }
    const uint8_t* GetBlock() const { return m_block; }
    uint32_t GetBlockSize() const { return m_blockSize; }

  protected:
    // For resources that read their files another way (no resource header).
    void SetLoaded(bool loaded) { m_loaded = loaded; }

    CStreamInMem m_stream;

  private:
    bool ReadBody(IFile* file);

    bool m_loaded = false;
    uint8_t* m_block = nullptr;
    uint32_t m_blockSize = 0;
    uint32_t m_linkId = 0;
    IAllocator* m_blockAllocator = nullptr; // the allocator m_block came from
};
