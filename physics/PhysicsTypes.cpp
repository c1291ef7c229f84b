/*
 * Checks volume kind numbers and turns shape names into shapes. Parsing matches exact upper-case
 * strings only.
 */
#include "physics/PhysicsTypes.h"

#include <cstring>

namespace Physics
{
bool IsVolumeKind(int kind)
{
    return kind >= VOLUME_SOLID && kind <= VOLUME_MUERTE;
}

bool ParsePhysicShape(const char* name, EPhysicShape& out)
{
    // A null or unknown name fails and leaves out unchanged.
    if (!name)
        return false;
    if (std::strcmp(name, "BOX") == 0)
        out = EPhysicShape::Box;
    else if (std::strcmp(name, "CAPSULE") == 0)
        out = EPhysicShape::Capsule;
    else if (std::strcmp(name, "SPHERE") == 0)
        out = EPhysicShape::Sphere;
    else
        return false;
    return true;
}
} // namespace Physics
