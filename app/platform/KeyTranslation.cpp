/*
 * Maps window-system key codes to the game's key numbering in three steps. Codes from the space
 * key up to 255 pass through unchanged, and the function-key and keypad-digit runs are shifted as
 * blocks. The remaining special keys are looked up in a small table, and any other key yields -1.
 */
#include "app/platform/KeyTranslation.h"

#include <GLFW/glfw3.h>

namespace
{
struct SKeyPair
{
    int window;
    int32_t game;
};

// Special keys whose window codes do not line up with the game codes. Each window code appears
// once, so the first match in the scan is the only one.
constexpr SKeyPair kSpecialKeys[] = {
    {GLFW_KEY_ESCAPE, GAMEKEY_ESC},
    {GLFW_KEY_ENTER, GAMEKEY_ENTER},
    {GLFW_KEY_TAB, GAMEKEY_TAB},
    {GLFW_KEY_BACKSPACE, GAMEKEY_BACKSPACE},
    {GLFW_KEY_INSERT, GAMEKEY_INSERT},
    {GLFW_KEY_DELETE, GAMEKEY_DEL},
    {GLFW_KEY_RIGHT, GAMEKEY_RIGHT},
    {GLFW_KEY_LEFT, GAMEKEY_LEFT},
    {GLFW_KEY_DOWN, GAMEKEY_DOWN},
    {GLFW_KEY_UP, GAMEKEY_UP},
    {GLFW_KEY_PAGE_UP, GAMEKEY_PAGEUP},
    {GLFW_KEY_PAGE_DOWN, GAMEKEY_PAGEDOWN},
    {GLFW_KEY_HOME, GAMEKEY_HOME},
    {GLFW_KEY_END, GAMEKEY_END},
    {GLFW_KEY_CAPS_LOCK, GAMEKEY_CAPS_LOCK},
    {GLFW_KEY_SCROLL_LOCK, GAMEKEY_SCROLL_LOCK},
    {GLFW_KEY_NUM_LOCK, GAMEKEY_NUM_LOCK},
    {GLFW_KEY_PAUSE, GAMEKEY_PAUSE},
    {GLFW_KEY_KP_DECIMAL, GAMEKEY_KP_DECIMAL},
    {GLFW_KEY_KP_DIVIDE, GAMEKEY_KP_DIVIDE},
    {GLFW_KEY_KP_MULTIPLY, GAMEKEY_KP_MULTIPLY},
    {GLFW_KEY_KP_SUBTRACT, GAMEKEY_KP_SUBTRACT},
    {GLFW_KEY_KP_ADD, GAMEKEY_KP_ADD},
    {GLFW_KEY_KP_ENTER, GAMEKEY_KP_ENTER},
    {GLFW_KEY_KP_EQUAL, GAMEKEY_KP_EQUAL},
    {GLFW_KEY_LEFT_SHIFT, GAMEKEY_LSHIFT},
    {GLFW_KEY_LEFT_CONTROL, GAMEKEY_LCTRL},
    {GLFW_KEY_LEFT_ALT, GAMEKEY_LALT},
    {GLFW_KEY_LEFT_SUPER, GAMEKEY_LSUPER},
    {GLFW_KEY_RIGHT_SHIFT, GAMEKEY_RSHIFT},
    {GLFW_KEY_RIGHT_CONTROL, GAMEKEY_RCTRL},
    {GLFW_KEY_RIGHT_ALT, GAMEKEY_RALT},
    {GLFW_KEY_RIGHT_SUPER, GAMEKEY_RSUPER},
    {GLFW_KEY_MENU, GAMEKEY_MENU},
};
} // namespace

int32_t TranslateWindowKey(int windowKey)
{
    // Printable keys (space to the grave accent, and the two non-US keys)
    // are already their ASCII codes.
    if (windowKey >= GLFW_KEY_SPACE && windowKey < GAMEKEY_SPECIAL) return windowKey;
    // Both runs are contiguous on each side, so an offset works: F4 is F1 + 3 and lands on 258 + 3
    // = 261, GAMEKEY_F4.
    if (windowKey >= GLFW_KEY_F1 && windowKey <= GLFW_KEY_F25) return GAMEKEY_F1 + (windowKey - GLFW_KEY_F1);
    if (windowKey >= GLFW_KEY_KP_0 && windowKey <= GLFW_KEY_KP_9)
        return GAMEKEY_KP_0 + (windowKey - GLFW_KEY_KP_0);
    for (const SKeyPair& pair : kSpecialKeys)
        if (pair.window == windowKey) return pair.game;
    // Keys in none of the ranges and not in the table, such as print screen, end here.
    return -1;
}
