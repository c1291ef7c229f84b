#pragma once
// The rows of the entity class table: type key, type id and maker.

#include "game/entities/EntityFactory.h"

#include <span>

struct SEntityClassRow
{
    const char* key;
    int32_t typeId;
    EntityMaker make;
};

std::span<const SEntityClassRow> GetEntityClasses();
