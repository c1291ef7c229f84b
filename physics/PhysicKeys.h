#pragma once
// Reading a PHYSIC block into a body description.
//
// Contract:
// - Only keys present change the description: the caller fills in first the
//   defaults that depend on its entity (capsule radius and height) and those
//   set by code (sphere radius, locks, the four code flags).
// - An unknown SHAPE name gives a box; integer flags are true when not 0.
// - A null node changes nothing and returns false.

#include "physics/PhysicBody.h"

namespace DefinitionBlock
{
class CDefNode;
}

namespace Physics
{
bool ReadPhysicKeys(const DefinitionBlock::CDefNode* node, SPhysicBodyDesc& desc);
}
