#include "toolbar/lib/controls/dropdownpanel.h"

#include "forms/framework/messages.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/handles.h"
#include "toolbar/lib/controls/themedelements.h"

#include <algorithm>

using namespace forms;

namespace toolbarlib {

RT_PUBLISH(TQPXDropDownControl, ui::TQPXPanel)

TQPXDropDownControl::TQPXDropDownControl(TComponent* owner) : TQPXPanel(owner)
{
    SetVisible(false);
    SetBevelOuter(bvNone);
    SetParentColor(false);
    SetColor(clWindow);
    SetBounds(0, 0, 200, 200);
}

int TQPXDropDownControl::GripStripHeight()
{
    return GetSystemMetrics(SM_CYHSCROLL) + 1;
}

void TQPXDropDownControl::SetResizable(bool value)
{
    if (value == resizable_)
        return;
    resizable_ = value;
    if (HandleAllocated())
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TQPXDropDownControl::CreateParams(TCreateParams& params)
{
    TQPXPanel::CreateParams(params);
    params.Style |= WS_BORDER;
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    params.WindowClass.style |= CS_SAVEBITS;
    if (IsWindowsVersionAtLeast(OSVersionWindowsXP))
        params.WindowClass.style |= CS_DROPSHADOW;
}

void TQPXDropDownControl::CreateWnd()
{
    TQPXPanel::CreateWnd();
    TMessage focus;
    focus.Msg = WM_SETFOCUS;
    DefWndProc(focus);
}

TRect TQPXDropDownControl::GripRect()
{
    if (!resizable_ || !HandleAllocated())
        return TRect{};
    RECT window{};
    GetWindowRect(Handle(), &window);
    const int border = GetSystemMetrics(SM_CXBORDER);
    const TRect strip = Rect(window.left + border, window.bottom - border - GripStripHeight(),
                             window.right - border, window.bottom - border);
    TRect grip = Rect(strip.right - GetSystemMetrics(SM_CXVSCROLL), strip.top + 1, strip.right,
                      strip.bottom);
    InflateRect(&grip, 2, 2);
    IntersectRect(&grip, &grip, &strip);
    return grip;
}

void TQPXDropDownControl::PaintGripStrip()
{
    const HWND window = Handle();
    rt::TWindowDC dc(window, GetWindowDC(window));
    RECT bounds{};
    GetWindowRect(window, &bounds);
    OffsetRect(&bounds, -bounds.left, -bounds.top);
    const int border = GetSystemMetrics(SM_CXBORDER);
    const RECT strip{bounds.left + border, bounds.bottom - border - GripStripHeight(),
                     bounds.right - border, bounds.bottom - border};
    const HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    FrameRect(dc.Get(), &bounds, frame);
    const RECT line{strip.left, strip.top, strip.right, strip.top + 1};
    FillRect(dc.Get(), &line, frame);
    const RECT fill{strip.left, strip.top + 1, strip.right, strip.bottom};
    FillRect(dc.Get(), &fill, GetSysColorBrush(COLOR_WINDOW));
    const RECT grip{fill.right - GetSystemMetrics(SM_CXVSCROLL), fill.top, fill.right, fill.bottom};
    if (!DrawThemedElement(window, dc.Get(), TThemedElement::SizeGrip, TThemedState::Normal,
                           grip)) {
        // Diagonal lines 3 pixels apart, lit on their upper side.
        const int size = std::min(grip.right - grip.left, grip.bottom - grip.top);
        for (int offset = 3; offset < size; offset += 3) {
            const int colors[] = {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
            for (int i = 0; i < 2; ++i) {
                const rt::TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(colors[i])));
                const rt::TSelectObject selected(dc.Get(), pen.Get());
                MoveToEx(dc.Get(), grip.right - offset + i, grip.bottom - 1, nullptr);
                LineTo(dc.Get(), grip.right, grip.bottom - 1 - offset + i);
            }
        }
    }
    // The corner between two shown scroll bars.
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        RECT client{};
        GetClientRect(window, &client);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        RECT outer{};
        GetWindowRect(window, &outer);
        OffsetRect(&client, -outer.left, -outer.top);
        const RECT corner{client.right, client.bottom,
                          client.right + GetSystemMetrics(SM_CXVSCROLL),
                          client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc.Get(), &corner, GetSysColorBrush(COLOR_WINDOW));
    }
}

void TQPXDropDownControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_NCCALCSIZE:
        TQPXPanel::Dispatch(message);
        if (resizable_)
            reinterpret_cast<RECT*>(message.LParam)->bottom -= GripStripHeight();
        return;
    case WM_NCPAINT:
        TQPXPanel::Dispatch(message);
        if (resizable_)
            PaintGripStrip();
        return;
    case WM_NCHITTEST: {
        TQPXPanel::Dispatch(message);
        const POINT point{message.XPos(), message.YPos()};
        const TRect grip = GripRect();
        if (PtInRect(&grip, point))
            message.Result = HTBOTTOMRIGHT;
        return;
    }
    case WM_GETMINMAXINFO:
        TQPXPanel::Dispatch(message);
        reinterpret_cast<MINMAXINFO*>(message.LParam)->ptMinTrackSize = POINT{100, 100};
        return;
    default:
        TQPXPanel::Dispatch(message);
    }
}

bool TQPXDropDownControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TQPXPanel::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    Perform(WM_VSCROLL, wheelDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    return true;
}

} // namespace toolbarlib
