#pragma once
// Reading the vectors, rotations and colours of level blocks. A vector is a
// child block whose keys are its components (POS { X Y Z }, ROT { W X Y Z },
// colours { R G B }); a missing block or component takes its default.
//
// Level files are untrusted, so the readers hand out values the game can use
// as they are: a non-finite component takes its default, a rotation is
// normalised (a zero one is the identity) and sizes are held above a small
// positive minimum.

#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "engine/device/Color.h"

#include <string_view>

class CDefBlock;

Math::SVector3 ReadLevelVector(const CDefBlock& node, std::string_view name, Math::SVector3 fallback);
// A unit rotation (W, X, Y, Z; default identity).
Math::SQuat ReadLevelRotation(const CDefBlock& node, std::string_view name);
// A size: each component at least minimum.
Math::SVector3 ReadLevelSize(const CDefBlock& node, std::string_view name, Math::SVector3 fallback, float minimum);
// R, G, B with alpha 1.
Engine::SColor ReadLevelColour(const CDefBlock& node, std::string_view name, Engine::SColor fallback);
// A finite float (the default for a missing, non-numeric or non-finite value).
float ReadLevelFloat(const CDefBlock& node, std::string_view name, float fallback);
// v held to [low, high]. Limits from a level may come the wrong way round:
// then low wins, never a reversed clamp; a NaN limit holds nothing.
float ClampToLevelRange(float v, float low, float high);
// A direction: normalised, or the fallback when it is zero or not finite.
Math::SVector3 SafeDirection(Math::SVector3 v, Math::SVector3 fallback);
// The base name of a path: after the last '/' or '\\', before the last '.'
// of that part (the whole part when it has none).
std::string_view PathBaseName(std::string_view path);
