#pragma once
// The system cursor, as the shell moves it. In fullscreen the game keeps the
// system's cursor on the point it clamped to the screen, so the pointer the
// player sees and the one the game reads never part.
//
// The open game window answers by default; a test installs a fake in its
// place. Main thread only.

struct SSystemCursor
{
    void* user = nullptr;
    // The window is open and fullscreen.
    bool (*isFullscreen)(void* user) = nullptr;
    // Puts the cursor at (x, y) in window coordinates.
    void (*move)(void* user, double x, double y) = nullptr;
};

// Moves the system cursor to (x, y) when the window is open and fullscreen;
// true when it did.
bool MoveSystemCursorInFullscreen(double x, double y);

// Answers in the window's place until called again with null.
void SetSystemCursorOverride(const SSystemCursor* cursor);
