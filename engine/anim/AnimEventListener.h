#pragma once
// Engine::IAnimEventListener: receives the events of an animation-graph
// instance (frame events of clips, END_ANIM, TRANSITION), synchronously, from
// inside the graph instance's Update.

#include <cstdint>

namespace Engine
{
enum EAnimEventGroup : uint32_t
{
    ANIM_GROUP_NONE = 0,
    ANIM_GROUP_LOGIC = 1, // also written "DEFAULT"
    ANIM_GROUP_AUDIO = 2,
    ANIM_GROUP_ALL = 3
};

enum EAnimEventType : int32_t
{
    EVENT_NONE = 0,
    END_ANIM = 1,
    TRANSITION = 2,
    USER_DEF = 3,
    STEP_LEFT = 4,
    STEP_RIGHT = 5,
    METAL1 = 6,
    METAL2 = 7
};

struct AnimEvent
{
    uint32_t group = 0; // group mask of the raised event
    int32_t type = EVENT_NONE;
    char params[64] = {};
    char layer[64] = {};
    char node[64] = {};
};

class IAnimEventListener
{
  public:
    virtual void OnAnimEvent(const AnimEvent& event) = 0;

  protected:
    ~IAnimEventListener() = default;
};
} // namespace Engine
