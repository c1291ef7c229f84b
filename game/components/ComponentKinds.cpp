// The component kinds: their level blocks, debug titles and makers. A kind
// whose class exists gets its maker in this table; the rest stay null and a
// level naming them loads without them.

#include "game/components/Component.h"

#include "game/components/ComponentAire.h"
#include "game/components/ComponentArrastrable.h"
#include "game/components/ComponentMovil.h"
#include "game/components/ComponentPhysic.h"
#include "game/components/ComponentRide.h"
#include "game/components/ComponentRompible.h"
#include "game/components/ComponentShooter.h"

namespace
{

// One row per kind holds the level block name, the debug title and the maker; a null maker means
// MakeComponent returns null for that kind.
struct SKindRow
{
    const char* block;
    const char* title;
    ComponentMaker make;
};

// Indexed by kind number, so the row order must match the kinds (MOVIL 1, ARRASTRABLE 2); row 0 is
// never reached through Row.
SKindRow kKinds[COMPONENT_KIND_COUNT] = {
    {"", "", nullptr},
    {"MOVIL", "COMPONENT_MOVIL", MakeComponentMovil},
    {"ARRASTRABLE", "COMPONENT_ARRASTRABLE", MakeComponentArrastrable},
    {"SHOOTER", "COMPONENT_SHOOTER", MakeComponentShooter},
    {"RIDE", "COMPONENT_RIDE", MakeComponentRide},
    {"AIRE", "COMPONENT_AIRE", MakeComponentAire},
    {"PHYSIC", "COMPONENT_PHYSIC", MakeComponentPhysic},
    {"ROMPIBLE", "COMPONENT_ROMPIBLE", MakeComponentRompible},
};

// Only kinds 1 to COMPONENT_KIND_COUNT-1 have a row; 0 and out-of-range kinds give null, which
// callers turn into an empty name or no component.
const SKindRow* Row(int32_t kind)
{
    return kind > 0 && kind < COMPONENT_KIND_COUNT ? &kKinds[kind] : nullptr;
}
} // namespace

void IComponent::DebugPrint(std::string& text)
{
    text += "****   ";
    text += GetComponentTitle(GetKind());
    text += "   ****\n";
}

const char* GetComponentBlockName(int32_t kind)
{
    const SKindRow* row = Row(kind);
    return row ? row->block : "";
}

const char* GetComponentTitle(int32_t kind)
{
    const SKindRow* row = Row(kind);
    return row ? row->title : "";
}

IComponent* MakeComponent(int32_t kind, CEntity* owner)
{
    const SKindRow* row = Row(kind);
    return row && row->make ? row->make(owner) : nullptr;
}

// Returns the old maker so a caller can put it back; kind 0 and out-of-range kinds change nothing
// and return null.
ComponentMaker SetComponentMaker(int32_t kind, ComponentMaker make)
{
    if (kind <= 0 || kind >= COMPONENT_KIND_COUNT) return nullptr;
    ComponentMaker previous = kKinds[kind].make;
    kKinds[kind].make = make;
    return previous;
}
