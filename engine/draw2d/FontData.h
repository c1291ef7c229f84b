#pragma once
// The glyph table of a `.fnt` body and the text layout built on it, kept apart
// from GL and the resource managers so that tools, tests and the fuzzer use
// the very code the game runs.
//
// Contract:
// - ParseFontBody accepts a body only when every glyph record and the page
//   count lie inside it and every glyph names a page below the page count;
//   anything else fails and leaves the table empty.
// - FindGlyph falls back to "#"; null only when "#" is missing too (such a
//   character is skipped).
// - Measure and layout work for 8-bit and 16-bit text alike.

#include "core/filesystem/StreamIn.h"
#include "core/math/Vector.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Engine
{
struct SGlyph
{
    uint32_t code = 0;
    uint32_t page = 0;
    float width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // left, top, right, bottom
    float xOffset = 0;
    float yOffset = 0; // how far the box's top lies above the pen line
    float advance = 0;
};
constexpr uint32_t kGlyphRecordSize = 44;

struct SFontData
{
    float lineHeight = 0;
    uint32_t pageCount = 0;
    std::map<uint16_t, SGlyph> glyphs;

    const SGlyph* FindGlyph(uint32_t code) const;
};

// Reads line height, glyph table and page count; the stream ends up just past
// the page count.
bool ParseFontBody(CStreamInMem& stream, SFontData& out);

// One laid-out glyph: corner, the two edges spanning the box, its page texture.
struct SGlyphQuad
{
    SVector2 corner, edgeU, edgeV;
    int32_t texture = -1;
    const SGlyph* glyph = nullptr;
};

enum ETextAlign : int32_t
{
    ALIGN_TOP_LEFT = 0,
    ALIGN_TOP_RIGHT = 1,
    ALIGN_BOTTOM_LEFT = 2,
    ALIGN_BOTTOM_RIGHT = 3,
    ALIGN_CENTER = 4
};

SVector2 MeasureText(const SFontData& font, const char* text, uint32_t length, SVector2 scale);
SVector2 MeasureText(const SFontData& font, const uint16_t* text, uint32_t length, SVector2 scale);

// pageTextures[i] is the texture of page i (may be shorter: -1 beyond it).
// Appends to list, then sorts the list by texture handle.
void LayoutText(const SFontData& font, const std::vector<int32_t>& pageTextures, int32_t alignment,
                SVector2 position, SVector2 scale, float angleDegrees, const char* text, uint32_t length,
                std::vector<SGlyphQuad>& list);
void LayoutText(const SFontData& font, const std::vector<int32_t>& pageTextures, int32_t alignment,
                SVector2 position, SVector2 scale, float angleDegrees, const uint16_t* text, uint32_t length,
                std::vector<SGlyphQuad>& list);
} // namespace Engine
