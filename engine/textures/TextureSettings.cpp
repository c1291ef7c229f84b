/*
 * Turns a def block into STextureSettings. Both the in-memory parse and the file read feed
 * FromBlock. Every failure (no text, zero size, a parse error, no file system, or a missing or
 * unreadable file) yields the defaults rather than an error.
 */
#include "engine/textures/TextureSettings.h"

#include "core/defblock/DefBlock.h"
#include "core/filesystem/FileSystem.h"

namespace Engine
{
namespace
{
STextureSettings FromBlock(const CDefBlock& block)
{
    STextureSettings settings;
    if (!block.IsValid()) return settings;
    settings.flags = block.GetInt("GENERATE_MIPMAPS", 1) != 0 ? 1u : 0u;
    // Any nonzero CLAMP gives wrap 0 (clamp), so CLAMP 2 also clamps.
    settings.wrap = block.GetInt("CLAMP", 0) != 0 ? 0u : 1u;
    return settings;
}
} // namespace

STextureSettings ParseTextureSettings(const void* text, size_t size)
{
    CDefBlock block;
    if (!text || size == 0 || !block.LoadFromMemory("texture settings", text, size))
        return STextureSettings();
    return FromBlock(block);
}

STextureSettings ReadTextureSettings(std::string_view path)
{
    CFileSystem* fs = CFileSystem::Get();
    if (!fs || !fs->FileExists(path)) return STextureSettings();
    CDefBlock block;
    if (!block.LoadFile(path, -1)) return STextureSettings();
    return FromBlock(block);
}
} // namespace Engine
