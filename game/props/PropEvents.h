#pragma once
// The event wiring shared by the props that level designers connect: the
// EVENT_TARGETS list of a level block and the sending of a prop's event
// (broadcast without targets, otherwise straight to each named entity).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDefBlock;
class CWorld;

// The TARGET names of the EVENT_TARGETS children, in order; children without
// a name are skipped.
std::vector<std::string> ReadEventTargets(const CDefBlock& node);

// Sends the event with the sender's id and its PARAMS text. Targets that
// name no entity are skipped; nothing happens without a world or a name.
void SendPropEvent(CWorld* world, const std::string& name, int32_t senderId, const std::string& params,
                   const std::vector<std::string>& targets);

// Name patterns of the level format: "Prefix*" matches every name that
// starts with the prefix (case-sensitive).
bool NameMatchesPrefix(std::string_view name, std::string_view prefix);
