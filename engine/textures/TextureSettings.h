#pragma once
// The optional settings file beside a loose image (X.tga -> X.def): two
// top-level integer keys, GENERATE_MIPMAPS (default 1) and CLAMP (default 0).
// A missing or malformed file gives the defaults. Parsing is kept apart from
// the GL upload so that it can be tested and fuzzed on its own.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Engine
{
struct STextureSettings
{
    uint32_t flags = 1; // bit 0: build mipmaps
    uint32_t wrap = 1;  // repeat; 0 = clamp to edge
};

STextureSettings ParseTextureSettings(const void* text, size_t size);
// Reads path through the process's file system; defaults when it is absent.
STextureSettings ReadTextureSettings(std::string_view path);
} // namespace Engine
