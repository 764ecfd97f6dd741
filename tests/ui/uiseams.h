// Seams of the toolkit's controls for tests: the mouse cursor and the colour conversion, each
// restored when the object goes.
#pragma once

#include "forms/drawing/graphics.h"
#include "runtime/core/seam.h"
#include "ui/controls/cursorpos.h"

#include <map>

// Places the toolkit's idea of the mouse cursor (screen coordinates); Hide makes the query fail.
class TFakeCursor {
public:
    TFakeCursor() = default;
    TFakeCursor(const TFakeCursor&) = delete;
    TFakeCursor& operator=(const TFakeCursor&) = delete;
    // Puts the cursor at a client point of the window.
    void MoveTo(HWND window, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        At = p;
        Known = true;
    }
    POINT At{-10000, -10000};
    bool Known = true;

private:
    const rt::TScopedSeam<ui::TCursorPosOverride> seam_{ui::SetCursorPosOverride,
                                                        [this](POINT& point) {
                                                            point = At;
                                                            return Known;
                                                        }};
};

// Answers chosen colours (system or link colours) in place of the system's values.
class TColorOverrides {
public:
    TColorOverrides() = default;
    TColorOverrides(const TColorOverrides&) = delete;
    TColorOverrides& operator=(const TColorOverrides&) = delete;
    std::map<forms::TColor, forms::TColor> Colors;

private:
    const rt::TScopedSeam<forms::TColorToRGBHook> seam_{
        forms::SetColorToRGBHook, [this](forms::TColor color, forms::TColor& rgb) {
            const auto found = Colors.find(color);
            if (found == Colors.end())
                return false;
            rgb = found->second;
            return true;
        }};
};
