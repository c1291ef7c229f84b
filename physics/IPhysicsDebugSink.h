#pragma once
// Where the physics debug drawing goes. The game connects it to the engine's
// debug lines; physics itself knows no renderer.

#include "core/math/Vector.h"

namespace Physics
{
class IPhysicsDebugSink
{
public:
    virtual ~IPhysicsDebugSink() = default;
    // Colour components in 0..1.
    virtual void DrawLine(const Math::SVector3& from, const Math::SVector3& to, const Math::SVector3& color) = 0;
    // 3D text at a world position; the sink decides whether it is shown now
    // (only while the in-game mode runs) and where it lands on screen.
    virtual void Draw3DText(const Math::SVector3& position, const char* text) = 0;
};
} // namespace Physics
