#pragma once
// A checksum of the world's state for replays: two runs that hash alike at a
// frame have every entity (in list order) at the same id, state, position and
// rotation, to the bit. Values are mixed byte by byte in a fixed order, so the
// hash does not depend on the host's layout of the entity.

#include <cstdint>

class CWorld;

uint64_t HashWorldState(const CWorld& world);
