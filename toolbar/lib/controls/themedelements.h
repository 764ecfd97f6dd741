// The visual-style elements the toolbar's own controls draw (buttons of the bar, the drop-down
// panel's size grip, button texts), bound to uxtheme in this one place. Whether styles are on
// is the toolkit's answer (ui::ThemesActive), which tests can replace.
#pragma once

#include <windows.h>

#include <string>

namespace toolbarlib {

enum class TThemedElement {
    PushButton,
    ToolbarSplitButton,
    ToolbarSplitButtonDropDown,
    ToolbarDropDownButton,
    SizeGrip,
};

enum class TThemedState { Normal, Hot, Pressed, Disabled };

bool ThemesEnabled();
// False when styles are off or the theme lacks the element: the caller draws the classic way.
bool DrawThemedElement(HWND window, HDC dc, TThemedElement element, TThemedState state,
                       const RECT& rect);
// The text in the push button's style (its disabled state when disabled); format as DrawText's.
bool DrawThemedText(HWND window, HDC dc, const std::string& text, DWORD format, bool disabled,
                    const RECT& rect);

} // namespace toolbarlib
