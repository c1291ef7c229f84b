#pragma once
// World events: named messages by which entities, the player controller, the
// music director and the sequences talk without holding references to each
// other. An event lives only for the call that delivers it.

#include <cstdint>
#include <string>

struct SWorldEvent
{
    std::string name;     // upper case with underscores ("REM_ENTITY", "INT_ON", ...)
    int32_t senderId = 0; // the entity that sent it or is its subject; 0 none
    int32_t intParam = 0;
    int32_t reserved = 0;
    std::string params; // the sender's PARAMS text
};

class IWorldEventReceiver
{
  public:
    virtual ~IWorldEventReceiver() = default;
    // True when the receiver handled the event.
    virtual bool OnWorldEvent(const SWorldEvent& event) = 0;
};

// Names the world itself sends.
inline constexpr const char* kEventRemEntity = "REM_ENTITY";
