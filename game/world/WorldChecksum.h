#pragma once
// A checksum of the world's state for replays: two runs that hash alike at a
// frame have as many entities, each (in list order) in the same state, at the
// same position and rotation, to the bit. Ids are left out: they count the
// entities a factory has made, not what the world holds. Values are mixed byte by byte in a fixed order, so the
// hash does not depend on the host's layout of the entity.

#include <cstdint>

class CWorld;

uint64_t HashWorldState(const CWorld& world);
