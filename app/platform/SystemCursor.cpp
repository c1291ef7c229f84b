/*
 * Sends cursor moves through one SSystemCursor table. That table is the installed override when
 * there is one, and otherwise a table bound to the current CWindow. The move happens only when the
 * table's fullscreen test passes, and a table with either function null never moves.
 */
#include "app/platform/SystemCursor.h"

#include "app/platform/Window.h"

namespace
{
const SSystemCursor* s_override = nullptr;

bool WindowIsFullscreen(void*)
{
    CWindow* window = CWindow::Get();
    return window && window->IsOpen() && window->IsFullscreen();
}

void MoveWindowCursor(void*, double x, double y)
{
    if (CWindow* window = CWindow::Get()) window->SetCursorPosition(x, y);
}

const SSystemCursor kWindowCursor = {nullptr, WindowIsFullscreen, MoveWindowCursor};
} // namespace

bool MoveSystemCursorInFullscreen(double x, double y)
{
    const SSystemCursor& cursor = s_override ? *s_override : kWindowCursor;
    if (!cursor.isFullscreen || !cursor.move || !cursor.isFullscreen(cursor.user)) return false;
    cursor.move(cursor.user, x, y);
    return true;
}

void SetSystemCursorOverride(const SSystemCursor* cursor)
{
    s_override = cursor;
}
