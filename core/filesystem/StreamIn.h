#pragma once
// Input streams that resource parsers read from. CStreamInMem reads over a
// memory block it does not own (a resource's body).

#include <cstdint>

class IStreamIn
{
public:
    enum ESeekOrigin
    {
        SEEK_FROM_START = 0,
        SEEK_FROM_CURRENT = 1,
        SEEK_FROM_END = 2 // backwards: end - offset
    };

    virtual ~IStreamIn() = default;
    // Copies min(count, remaining) bytes; true only when all count bytes were copied.
    virtual bool Read(void* buffer, uint32_t count, uint32_t* readOut = nullptr) = 0;
    virtual const uint8_t* GetCurrent() const = 0;
    virtual const uint8_t* GetPointer() const = 0;
    virtual uint32_t GetPosition() const = 0;
    virtual uint32_t GetSize() const = 0;
    // A target outside [start, end] fails and leaves the position unchanged.
    virtual bool Seek(int origin, int64_t offset) = 0;
    // Advances to the next multiple of 32 from the start; fails (unchanged) past the end.
    virtual bool Align() = 0;
};

class CStreamInMem final : public IStreamIn
{
public:
    CStreamInMem() = default;
    CStreamInMem(const void* start, uint32_t size) { Attach(start, size); }
    ~CStreamInMem() override = default;

    // False (and detached) when the block is null or empty.
    bool Attach(const void* start, uint32_t size);
    void Detach();
    bool IsValid() const { return m_valid; }

    bool Read(void* buffer, uint32_t count, uint32_t* readOut = nullptr) override;
    const uint8_t* GetCurrent() const override { return m_current; }
    const uint8_t* GetPointer() const override { return m_current; }
    uint32_t GetPosition() const override { return static_cast<uint32_t>(m_current - m_start); }
    uint32_t GetSize() const override { return static_cast<uint32_t>(m_end - m_start); }
    uint32_t GetRemaining() const { return static_cast<uint32_t>(m_end - m_current); }
    bool Seek(int origin, int64_t offset) override;
    bool Align() override;

    // Typed little-endian read; false (value untouched) when fewer bytes remain.
    template <typename T> bool ReadValue(T& value) { return Read(&value, sizeof(T)); }

private:
    bool m_valid = false;
    const uint8_t* m_start = nullptr;
    const uint8_t* m_end = nullptr;
    const uint8_t* m_current = nullptr;
};
