#pragma once
// The process-wide key-binding table: for each of the ten game actions the
// code bound to it and the kind of input the code belongs to.
//
// Kind 1 (keyboard): the input manager's key codes (upper-case ASCII for
// printable keys, 256 and above for special keys). Kind 0 (mouse): the mouse
// button numbers of input events (1 left, 2 middle, 3 right). Code 0 means
// unbound. Indices outside 0..9 read as unbound and are ignored by writes.
// Main thread only.

#include <cstdint>

enum EInputAction : int
{
    ACTION_JUMP = 0,
    ACTION_JUMP2 = 1,
    ACTION_LEFT = 2,
    ACTION_LEFT2 = 3,
    ACTION_RIGHT = 4,
    ACTION_RIGHT2 = 5,
    ACTION_USE = 6,
    ACTION_USE2 = 7,
    ACTION_RUN = 8,
    ACTION_RUN2 = 9,
    ACTION_COUNT = 10
};

enum EBindingKind : uint32_t
{
    BINDING_MOUSE = 0,
    BINDING_KEY = 1
};

struct SKeyBinding
{
    uint32_t code;
    uint32_t kind;
};

void ResetBindings();
uint32_t GetBindingCode(int action);
uint32_t GetBindingKind(int action);
void SetBinding(int action, uint32_t code, uint32_t kind);
SKeyBinding GetDefaultBinding(int action);
bool IsDefaultBinding(int action);
// "JUMP", "JUMP2", ... "RUN2"; "" outside 0..9.
const char* GetActionName(int action);
