// The class table of the entity factory: one row per type key of the level
// format. A class that is written replaces its row's maker; until then the
// type is made as a base entity that answers GetType with the row's id.

#include "game/entities/EntityClasses.h"

#include "game/entities/Entity.h"
#include "game/player/Corvane.h"

namespace
{
// The base behaviour under a type's own id, for classes not written yet.
class CTypedEntity final : public CEntity
{
  public:
    explicit CTypedEntity(int32_t typeId) : m_typeId(typeId) {}
    // A brazier reports the altar's id: it is never touchable, so the player
    // character's checkpoint handling of that id only ever meets altars.
    int32_t GetType() const override { return m_typeId == ENTITY_BRASERO ? ENTITY_ALTARFAVOR : m_typeId; }

  private:
    int32_t m_typeId;
};

CEntity* MakeBase(int32_t)
{
    return new CEntity();
}

CEntity* MakeTyped(int32_t typeId)
{
    return new CTypedEntity(typeId);
}

const SEntityClassRow kClasses[] = {
    {"DEFAULT", ENTITY_DEFAULT, MakeBase},
    {"CORVANE", ENTITY_CORVANE, MakeCorvane},
    {"POWERUP", ENTITY_POWERUP, MakeTyped},
    {"ALTARFAVOR", ENTITY_ALTARFAVOR, MakeTyped},
    {"ESTANDARTE", ENTITY_ESTANDARTE, MakeTyped},
    {"BRASERO", ENTITY_BRASERO, MakeTyped},
    {"FUEGOFATUO", ENTITY_FUEGOFATUO, MakeTyped},
    {"SWITCHFUEGO", ENTITY_SWITCHFUEGO, MakeTyped},
    {"INTERRUPTOR", ENTITY_INTERRUPTOR, MakeTyped},
    {"PINCHO", ENTITY_PINCHO, MakeTyped},
    {"PORTAL", ENTITY_PORTAL, MakeTyped},
    {"PIEDRA_CERRADURA", ENTITY_PIEDRA_CERRADURA, MakeTyped},
    {"DISPARADOR", ENTITY_DISPARADOR, MakeTyped},
    {"NUBE", ENTITY_NUBE, MakeTyped},
    {"COLUMNA", ENTITY_COLUMNA, MakeTyped},
    {"MAZO", ENTITY_MAZO, MakeTyped},
    {"PUERTA", ENTITY_PUERTA, MakeTyped},
    {"BLOQUE", ENTITY_BLOQUE, MakeTyped},
    {"BLOQUE_DISPARABLE", ENTITY_BLOQUE_DISPARABLE, MakeTyped},
    {"FALLING_BLOCK", ENTITY_FALLING_BLOCK, MakeTyped},
    {"ANFORA", ENTITY_ANFORA, MakeTyped},
    {"TRIGGER", ENTITY_TRIGGER, MakeTyped},
    {"SOPLADOR", ENTITY_SOPLADOR, MakeTyped},
    {"EOLO", ENTITY_EOLO, MakeTyped},
    {"HARPY", ENTITY_HARPY, MakeTyped},
    {"SATIRO", ENTITY_SATIRO, MakeTyped},
    {"MEDUSA", ENTITY_MEDUSA, MakeTyped},
    {"MENA", ENTITY_MENA, MakeTyped},
    {"HYDRA", ENTITY_HYDRA, MakeTyped},
    {"ARENA", ENTITY_ARENA, MakeTyped},
    {"ARGOS", ENTITY_ARGOS, MakeTyped},
    {"HELIOS", ENTITY_HELIOS, MakeTyped},
    {"PROJECTILE", ENTITY_PROJECTILE, MakeTyped},
};
} // namespace

std::span<const SEntityClassRow> GetEntityClasses()
{
    return kClasses;
}
