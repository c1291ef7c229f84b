// The `.fnt` body parser and the text layout over arbitrary bytes. Whatever
// the parser accepts must only name pages below its page count, and laying
// out text with it must stay inside the table.

#include "core/filesystem/StreamIn.h"
#include "engine/draw2d/FontData.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CStreamInMem stream;
    if (size > UINT32_MAX || !stream.Attach(data, static_cast<uint32_t>(size))) return 0;
    Engine::SFontData font;
    if (!Engine::ParseFontBody(stream, font)) return 0;
    for (const auto& entry : font.glyphs)
        if (entry.second.page >= font.pageCount) std::abort();
    std::vector<int32_t> pages(font.pageCount < 4 ? font.pageCount : 4, 1);
    std::vector<Engine::SGlyphQuad> list;
    static const char text[] = "Ab#\n\xe9z";
    for (int32_t alignment = 0; alignment <= 4; ++alignment)
        Engine::LayoutText(font, pages, alignment, {1, 2}, {1.5f, 0.5f}, 30, text, sizeof text - 1, list);
    const uint16_t wide[] = {0x141, '\n', 0xffff, 'x'};
    Engine::LayoutText(font, pages, 4, {0, 0}, {1, 1}, 0, wide, 4, list);
    return 0;
}
