#pragma once
// SInputEvent: what input receivers are handed. Types 1 and 2 are never
// produced, and the pad types are kept only for receivers that test for them:
// nothing reads pads on this platform.

#include <cstdint>

enum EInputEventType : int32_t
{
    INPUT_PAD_PRESSED = 3, // code: button 0..14
    INPUT_PAD_RELEASED = 4,
    INPUT_KEY_PRESSED = 5, // code: key code 0..511
    INPUT_KEY_RELEASED = 6,
    INPUT_MOUSE_PRESSED = 7, // code: 1 left, 2 middle, 3 right
    INPUT_MOUSE_RELEASED = 8,
    // Pad n (1..4) connection changes: 9 + 2 * (n - 1) disconnected, one more
    // connected; the value is the new state (0 or 1).
    INPUT_PAD1_DISCONNECTED = 9,
    INPUT_PAD1_CONNECTED = 10,
    INPUT_PAD4_CONNECTED = 16
};

// Mouse button codes as events report them.
enum EMouseButtonCode : int32_t
{
    MOUSECODE_LEFT = 1,
    MOUSECODE_MIDDLE = 2,
    MOUSECODE_RIGHT = 3
};

struct SInputEvent
{
    int32_t type;
    int32_t code;
    int32_t value;

    bool operator==(const SInputEvent&) const = default;
};
