/*
 * Reads a block's EVENT_TARGETS names, hands a named event with its sender id and parameters to
 * the world for those targets, and compares name prefixes.
 */
#include "game/props/PropEvents.h"

#include "core/defblock/DefBlock.h"
#include "game/world/World.h"
#include "game/world/WorldEvent.h"

std::vector<std::string> ReadEventTargets(const CDefBlock& node)
{
    std::vector<std::string> targets;
    CDefBlock list = node.GetChild("EVENT_TARGETS");
    if (!list.IsValid()) return targets;
    const uint32_t count = list.GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* name = list.GetChildAt(i).GetString("TARGET", "");
        // Children whose TARGET is missing or empty add nothing.
        if (name && *name) targets.emplace_back(name);
    }
    return targets;
}

void SendPropEvent(CWorld* world, const std::string& name, int32_t senderId, const std::string& params,
                   const std::vector<std::string>& targets)
{
    if (!world || name.empty()) return;
    SWorldEvent event;
    event.name = name;
    event.senderId = senderId;
    event.params = params;
    world->SendEvent(event, targets);
}

bool NameMatchesPrefix(std::string_view name, std::string_view prefix)
{
    // substr stops at the name's end, so a name shorter than the prefix never matches and an empty
    // prefix matches every name.
    return name.substr(0, prefix.size()) == prefix;
}
