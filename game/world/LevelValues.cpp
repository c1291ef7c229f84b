/*
 * Turns the values of untrusted level blocks into numbers the game can use as read. ReadLevelFloat
 * is the base: it replaces any non-finite number with the caller's default. The vector, size,
 * rotation and colour readers each read a named child block through it, key by key.
 */
#include "game/world/LevelValues.h"

#include "core/defblock/DefBlock.h"

#include <algorithm>
#include <cmath>

float ReadLevelFloat(const CDefBlock& node, std::string_view name, float fallback)
{
    float value = node.GetFloat(name, fallback);
    // Whatever GetFloat returns, an infinity or NaN becomes the fallback here.
    return std::isfinite(value) ? value : fallback;
}

Math::SVector3 ReadLevelVector(const CDefBlock& node, std::string_view name, Math::SVector3 fallback)
{
    CDefBlock block = node.GetChild(name);
    if (!block.IsValid()) return fallback;
    return Math::V3(ReadLevelFloat(block, "X", fallback.x), ReadLevelFloat(block, "Y", fallback.y),
                    ReadLevelFloat(block, "Z", fallback.z));
}

Math::SQuat ReadLevelRotation(const CDefBlock& node, std::string_view name)
{
    CDefBlock block = node.GetChild(name);
    Math::SQuat q;
    if (!block.IsValid()) return q;
    q.w = ReadLevelFloat(block, "W", 1.0f);
    q.x = ReadLevelFloat(block, "X", 0.0f);
    q.y = ReadLevelFloat(block, "Y", 0.0f);
    q.z = ReadLevelFloat(block, "Z", 0.0f);
    return Math::Normalize(q);
}

Math::SVector3 ReadLevelSize(const CDefBlock& node, std::string_view name, Math::SVector3 fallback, float minimum)
{
    Math::SVector3 v = ReadLevelVector(node, name, fallback);
    // Components are already finite here, so max only lifts small or negative ones: with minimum
    // 0.01, (2, -1, 0) becomes (2, 0.01, 0.01).
    return Math::V3(std::max(v.x, minimum), std::max(v.y, minimum), std::max(v.z, minimum));
}

Engine::SColor ReadLevelColour(const CDefBlock& node, std::string_view name, Engine::SColor fallback)
{
    CDefBlock block = node.GetChild(name);
    if (!block.IsValid()) return fallback;
    return Engine::MakeColor(ReadLevelFloat(block, "R", fallback.r), ReadLevelFloat(block, "G", fallback.g),
                             ReadLevelFloat(block, "B", fallback.b), 1.0f);
}

float ClampToLevelRange(float v, float low, float high)
{
    // Example with reversed limits, low 5, high 2, v 3: fmin gives 2, then fmax gives 5.
    return std::fmax(low, std::fmin(high, v));
}

Math::SVector3 SafeDirection(Math::SVector3 v, Math::SVector3 fallback)
{
    float length = Math::Length(v);
    // Example: (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0); a length of 1e-6 or less counts
    // as zero.
    if (!std::isfinite(length) || length <= 1e-6f) return fallback;
    return v * (1.0f / length);
}

std::string_view PathBaseName(std::string_view path)
{
    size_t slash = path.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    // The result views the caller's storage. Example: "maps/a.b/hub.lvl" keeps "hub.lvl" after the
    // last slash and gives "hub"; the dot in the folder name is never searched.
    return dot == std::string_view::npos ? file : file.substr(0, dot);
}
