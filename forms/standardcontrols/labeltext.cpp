#include "forms/standardcontrols/labeltext.h"

namespace forms {

std::string LabelMeasureText(std::string text, bool showAccelChar)
{
    if (text.empty() || (showAccelChar && text == "&"))
        text += ' ';
    return text;
}

void DrawLabelText(HDC dc, const std::string& text, RECT& rect, UINT flags, bool enabled,
                   TColor color)
{
    const int length = static_cast<int>(text.size());
    SetBkMode(dc, TRANSPARENT);
    if (enabled || (flags & DT_CALCRECT) != 0) {
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
        DrawTextA(dc, text.c_str(), length, &rect, flags);
        return;
    }
    OffsetRect(&rect, 1, 1);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnHighlight)));
    DrawTextA(dc, text.c_str(), length, &rect, flags);
    OffsetRect(&rect, -1, -1);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnShadow)));
    DrawTextA(dc, text.c_str(), length, &rect, flags);
}

} // namespace forms
