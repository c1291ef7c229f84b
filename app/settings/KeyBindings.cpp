/*
 * Keeps the process-wide binding table in a static array copied from kDefaults. Every accessor
 * checks the index with IsAction, so a read out of range answers unbound and a write does nothing.
 */
#include "app/settings/KeyBindings.h"

namespace
{
// W, up arrow, A, left arrow, D, right arrow, left mouse button, nothing,
// space, right mouse button.
constexpr SKeyBinding kDefaults[ACTION_COUNT] = {
    {87, BINDING_KEY},  {283, BINDING_KEY}, {65, BINDING_KEY}, {285, BINDING_KEY}, {68, BINDING_KEY},
    {286, BINDING_KEY}, {1, BINDING_MOUSE}, {0, BINDING_KEY},  {32, BINDING_KEY},  {3, BINDING_MOUSE},
};
// These names are also the System.cfg keys; the settings code adds "_INPUT" to form each kind key.
const char* const kNames[ACTION_COUNT] = {"JUMP",   "JUMP2", "LEFT", "LEFT2", "RIGHT",
                                          "RIGHT2", "USE",   "USE2", "RUN",   "RUN2"};

// Starts as a copy of the defaults, so bindings read before any ResetBindings call are already the
// defaults.
SKeyBinding s_bindings[ACTION_COUNT] = {
    kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4],
    kDefaults[5], kDefaults[6], kDefaults[7], kDefaults[8], kDefaults[9],
};

bool IsAction(int action)
{
    return action >= 0 && action < ACTION_COUNT;
}
} // namespace

void ResetBindings()
{
    for (int i = 0; i < ACTION_COUNT; ++i)
        s_bindings[i] = kDefaults[i];
}

uint32_t GetBindingCode(int action)
{
    return IsAction(action) ? s_bindings[action].code : 0;
}

uint32_t GetBindingKind(int action)
{
    // Out of range reads as a key with code 0, that is, unbound.
    return IsAction(action) ? s_bindings[action].kind : BINDING_KEY;
}

void SetBinding(int action, uint32_t code, uint32_t kind)
{
    if (IsAction(action)) s_bindings[action] = {code, kind};
}

SKeyBinding GetDefaultBinding(int action)
{
    return IsAction(action) ? kDefaults[action] : SKeyBinding{0, BINDING_KEY};
}

bool IsDefaultBinding(int action)
{
    if (!IsAction(action)) return true;
    // Code and kind must both match: code 1 bound as a key is not the default of USE, which is
    // mouse button 1.
    return s_bindings[action].code == kDefaults[action].code &&
           s_bindings[action].kind == kDefaults[action].kind;
}

const char* GetActionName(int action)
{
    return IsAction(action) ? kNames[action] : "";
}
