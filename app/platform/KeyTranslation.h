#pragma once
// The game's key numbering (the one System.cfg bindings and input events use)
// from the window system's key codes. Printable keys keep their ASCII code;
// special keys are numbered from 256: escape 257, F1..F25 258..282, up 283,
// down 284, left 285, right 286, left/right shift 287/288, left/right control
// 289/290, left/right Alt 291/292, tab 293, enter 294, backspace 295, insert
// 296, delete 297, page up 298, page down 299, home 300, end 301, keypad 0..9
// 302..311, keypad divide 312, multiply 313, subtract 314, add 315, decimal
// 316, equal 317, enter 318, num lock 319, caps lock 320, scroll lock 321,
// pause 322, left/right super 323/324, menu 325.

#include <cstdint>

enum EGameKey : int32_t
{
    GAMEKEY_SPECIAL = 256,
    GAMEKEY_ESC = 257,
    GAMEKEY_F1 = 258,
    GAMEKEY_F4 = 261,
    GAMEKEY_F25 = 282,
    GAMEKEY_UP = 283,
    GAMEKEY_DOWN = 284,
    GAMEKEY_LEFT = 285,
    GAMEKEY_RIGHT = 286,
    GAMEKEY_LSHIFT = 287,
    GAMEKEY_RSHIFT = 288,
    GAMEKEY_LCTRL = 289,
    GAMEKEY_RCTRL = 290,
    GAMEKEY_LALT = 291,
    GAMEKEY_RALT = 292,
    GAMEKEY_TAB = 293,
    GAMEKEY_ENTER = 294,
    GAMEKEY_BACKSPACE = 295,
    GAMEKEY_INSERT = 296,
    GAMEKEY_DEL = 297,
    GAMEKEY_PAGEUP = 298,
    GAMEKEY_PAGEDOWN = 299,
    GAMEKEY_HOME = 300,
    GAMEKEY_END = 301,
    GAMEKEY_KP_0 = 302,
    GAMEKEY_KP_DIVIDE = 312,
    GAMEKEY_KP_MULTIPLY = 313,
    GAMEKEY_KP_SUBTRACT = 314,
    GAMEKEY_KP_ADD = 315,
    GAMEKEY_KP_DECIMAL = 316,
    GAMEKEY_KP_EQUAL = 317,
    GAMEKEY_KP_ENTER = 318,
    GAMEKEY_NUM_LOCK = 319,
    GAMEKEY_CAPS_LOCK = 320,
    GAMEKEY_SCROLL_LOCK = 321,
    GAMEKEY_PAUSE = 322,
    GAMEKEY_LSUPER = 323,
    GAMEKEY_RSUPER = 324,
    GAMEKEY_MENU = 325
};

// The game's code for a window-system key, or -1 for keys the game has no
// code for (unknown keys, print screen).
int32_t TranslateWindowKey(int windowKey);
