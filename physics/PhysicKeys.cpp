/*
 * Copies the keys of a PHYSIC definition node onto a body description. Each read passes the
 * description's current value as its default, so a key that is absent leaves what the caller set.
 */
#include "physics/PhysicKeys.h"

#include "core/defblock/DefNode.h"

namespace Physics
{
namespace
{
void ReadFlag(const DefinitionBlock::CDefNode& node, const char* key, bool& flag)
{
    // The current flag is passed as the default, so a missing key keeps it. Any non-zero integer,
    // such as 2, gives true.
    flag = node.GetInt(key, flag ? 1 : 0) != 0;
}
} // namespace

bool ReadPhysicKeys(const DefinitionBlock::CDefNode* node, SPhysicBodyDesc& desc)
{
    if (!node)
        return false;
    // SHAPE is parsed only when present; an unrecognised name falls back to a box rather than
    // keeping the earlier shape.
    if (node->HasKey("SHAPE") && !ParsePhysicShape(node->GetString("SHAPE", "BOX"), desc.shape))
        desc.shape = EPhysicShape::Box;
    desc.capsuleRadius = node->GetFloat("CAPSULE_RADIUS", desc.capsuleRadius);
    desc.capsuleHeight = node->GetFloat("CAPSULE_HEIGHT", desc.capsuleHeight);
    desc.mass = node->GetFloat("MASS", desc.mass);
    desc.friction = node->GetFloat("FRICTION", desc.friction);
    ReadFlag(*node, "KINEMATIC", desc.kinematic);
    ReadFlag(*node, "PLAYER", desc.player);
    ReadFlag(*node, "BLOCK_ROTATION", desc.blockRotation);
    ReadFlag(*node, "BLOCK_Z", desc.blockZ);
    ReadFlag(*node, "CHECK_GROUND", desc.checkGround);
    ReadFlag(*node, "ALWAYS_ACTIVE", desc.alwaysActive);
    return true;
}
} // namespace Physics
