#pragma once
// The byte buffer the 2D renderer records into: a fixed 32768 bytes of
// commands, each an 8-byte header (type u32, payload size u16, flag i16)
// followed by its payload and, for text, the characters padded to 4 bytes.
// A command that does not fit strictly inside the remaining space is dropped.
// Recording copies bytes and allocates nothing.

#include <cstdint>
#include <cstring>

namespace Engine
{
enum E2DCommand : uint32_t
{
    CMD2D_LINE = 0,
    CMD2D_RECT = 1,
    CMD2D_TEXTURED_RECT = 2,
    CMD2D_TEXT = 3,
    CMD2D_RECT_BLEND = 4,
    CMD2D_WIDE_TEXT = 5,
    CMD2D_PUSH_VIEWPORT = 6,
    CMD2D_POP_VIEWPORT = 7,
    // A textured rectangle showing one window of its texture: S2DTexturedRect
    // followed by S2DTextureWindow.
    CMD2D_TEXTURED_RECT_WINDOW = 8
};

struct S2DCommandHeader
{
    uint32_t type;
    uint16_t size;
    int16_t flag;
};
static_assert(sizeof(S2DCommandHeader) == 8);

#pragma pack(push, 4)
struct S2DLine
{
    float from[2], to[2];
    uint32_t color;
};
struct S2DRect
{
    float center[2], size[2], angle;
    uint32_t color, blendSource, blendDestination;
};
struct S2DTexturedRect
{
    float center[2], size[2], angle;
    int32_t texture;
    uint32_t color, blendSource, blendDestination;
};
// Texture coordinates of the top-left and bottom-right corners.
struct S2DTextureWindow
{
    float u0, v0, u1, v1;
};
struct S2DText
{
    int32_t alignment;
    float position[2], scale[2], angle;
    int32_t font;
    uint32_t color;
    float shadowOffset[2];
    uint32_t shadowColor;
    uint8_t shadow, pad[3];
    uint32_t count;
};
struct S2DViewport
{
    int32_t x, y, width, height;
    float nearZ, farZ;
};
#pragma pack(pop)
static_assert(sizeof(S2DLine) == 20 && sizeof(S2DRect) == 32 && sizeof(S2DTexturedRect) == 36);
static_assert(sizeof(S2DText) == 52 && sizeof(S2DViewport) == 24);

class CCommandBuffer2D
{
  public:
    static constexpr uint32_t kSize = 32768;

    // False when the buffer has no memory; recording then drops everything.
    bool Allocate();
    void Free();
    bool IsAllocated() const { return m_data != nullptr; }

    // payload then textBytes of text; the text is padded to 4 bytes.
    bool Record(uint32_t type, int16_t flag, const void* payload, uint32_t payloadSize,
                const void* text = nullptr, uint32_t textBytes = 0);
    void Clear() { m_used = m_count = 0; }
    uint32_t GetUsed() const { return m_used; }
    uint32_t GetCommandCount() const { return m_count; }

    // Walks the commands in recording order: fn(header, payload, extra bytes).
    template <typename Fn> void ForEach(Fn&& fn) const
    {
        uint32_t at = 0;
        while (at + sizeof(S2DCommandHeader) <= m_used)
        {
            S2DCommandHeader header;
            std::memcpy(&header, m_data + at, sizeof header);
            const uint8_t* payload = m_data + at + sizeof header;
            uint32_t extra = TextBytes(header, payload);
            fn(header, payload, payload + header.size, extra);
            at += sizeof header + header.size + Padded(extra);
        }
    }

    static uint32_t Padded(uint32_t bytes) { return (bytes + 3) & ~3u; }

    // Bytes of text behind a text command's payload (0 for the others).
    static uint32_t TextBytes(const S2DCommandHeader& header, const uint8_t* payload);

  private:
    uint8_t* m_data = nullptr;
    uint32_t m_used = 0;
    uint32_t m_count = 0;
};

// Packs a float colour as 8-bit RGBA (R in the lowest byte).
uint32_t PackColor(float r, float g, float b, float a);
void UnpackColor(uint32_t packed, float out[4]);
} // namespace Engine
