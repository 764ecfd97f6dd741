#include "ui/bitmaps/drawingtools.h"

#include "forms/drawing/screen.h"
#include "runtime/core/handles.h"

using forms::TRect;

void PaintParentBackground(HWND control, HDC dc)
{
    const HWND parent = GetParent(control);
    if (!parent)
        return;
    RECT bounds{};
    GetWindowRect(control, &bounds);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bounds), 2);
    const rt::TSavedDC saved(dc);
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    SetWindowOrgEx(dc, origin.x + bounds.left, origin.y + bounds.top, nullptr);
    SendMessageA(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
    SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
}

int ScaleToScreenDpi(int value)
{
    return int(int64_t(value) * forms::Screen().PixelsPerInch() / 96);
}

bool RectIntersects(const TRect& a, const TRect& b, bool partial)
{
    TRect common{};
    if (!IntersectRect(&common, &a, &b))
        return false;
    return partial ||
           (a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom);
}
