// The mouse position as the toolkit's controls ask for it (hover polling, hit tests of the last
// click). One replaceable source, so tests can place the cursor without moving the real one.
#pragma once

#include <windows.h>

#include <functional>

namespace ui {

// The cursor position in screen coordinates; false when the system cannot tell.
bool GetMouseCursorPos(POINT& point);

// Replaces the system's answer (nullptr restores it); answers the previous source.
using TCursorPosOverride = std::function<bool(POINT& point)>;
TCursorPosOverride SetCursorPosOverride(TCursorPosOverride source);

} // namespace ui
