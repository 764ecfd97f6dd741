#include "toolbar/lib/controls/themedelements.h"

#include "runtime/text/sysutils.h"
#include "ui/controls/qpxbuttonimages.h"

#include <uxtheme.h>
#include <vssym32.h>

namespace toolbarlib {

namespace {

struct TElementPart {
    const wchar_t* ClassList;
    int Part;
    bool HasStates;
};

TElementPart PartOf(TThemedElement element)
{
    switch (element) {
    case TThemedElement::PushButton:
        return {L"BUTTON", BP_PUSHBUTTON, true};
    case TThemedElement::ToolbarSplitButton:
        return {L"TOOLBAR", TP_SPLITBUTTON, true};
    case TThemedElement::ToolbarSplitButtonDropDown:
        return {L"TOOLBAR", TP_SPLITBUTTONDROPDOWN, true};
    case TThemedElement::ToolbarDropDownButton:
        return {L"TOOLBAR", TP_DROPDOWNBUTTON, true};
    case TThemedElement::SizeGrip:
        break;
    }
    return {L"STATUS", SP_GRIPPER, false};
}

// Push buttons and toolbar buttons number their four states alike (normal 1, hot 2, pressed 3,
// disabled 4).
int StateOf(TThemedState state)
{
    switch (state) {
    case TThemedState::Hot:
        return PBS_HOT;
    case TThemedState::Pressed:
        return PBS_PRESSED;
    case TThemedState::Disabled:
        return PBS_DISABLED;
    case TThemedState::Normal:
        break;
    }
    return PBS_NORMAL;
}

// A theme handle for one drawing.
class TThemeData {
public:
    TThemeData(HWND window, const wchar_t* classList) : theme_(OpenThemeData(window, classList)) {}
    ~TThemeData()
    {
        if (theme_ != nullptr)
            CloseThemeData(theme_);
    }
    TThemeData(const TThemeData&) = delete;
    TThemeData& operator=(const TThemeData&) = delete;
    HTHEME Get() const { return theme_; }

private:
    HTHEME theme_;
};

} // namespace

bool ThemesEnabled()
{
    return ui::ThemesActive();
}

bool DrawThemedElement(HWND window, HDC dc, TThemedElement element, TThemedState state,
                       const RECT& rect)
{
    if (!ThemesEnabled())
        return false;
    const TElementPart part = PartOf(element);
    TThemeData theme(window, part.ClassList);
    if (theme.Get() == nullptr)
        return false;
    return SUCCEEDED(DrawThemeBackground(theme.Get(), dc, part.Part,
                                         part.HasStates ? StateOf(state) : 0, &rect, nullptr));
}

bool DrawThemedText(HWND window, HDC dc, const std::string& text, DWORD format, bool disabled,
                    const RECT& rect)
{
    if (!ThemesEnabled())
        return false;
    TThemeData theme(window, L"BUTTON");
    if (theme.Get() == nullptr)
        return false;
    const std::wstring wide = rt::AnsiToWide(text);
    return SUCCEEDED(DrawThemeText(theme.Get(), dc, BP_PUSHBUTTON,
                                   disabled ? PBS_DISABLED : PBS_NORMAL, wide.c_str(), -1, format,
                                   0, &rect));
}

} // namespace toolbarlib
