// TWinControl and TCustomControl painting: invalidation, erase and paint messages, children painted
// into the window's context, double buffering and WM_PRINTCLIENT, and the mouse cursor.
#include "forms/framework/application.h"
#include "forms/framework/controls.h"
#include "forms/framework/controls_internal.h"
#include "forms/framework/forms.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"

#include <algorithm>
#include <map>
#include <optional>

namespace forms {

// --- painting ------------------------------------------------------------------------------

void detail::PaintOnCanvas(TControlCanvas& canvas, HDC dc, const std::function<void()>& paint)
{
    canvas.Lock();
    canvas.FreeHandle();
    canvas.SetHandle(dc);
    const auto released = rt::ScopeExit([&canvas] {
        canvas.SetHandle(nullptr);
        canvas.Unlock();
    });
    paint();
}

void TWinControl::Invalidate()
{
    if (handle_ != nullptr)
        InvalidateRect(handle_, nullptr, !(controlStyle_ & csOpaque));
}

void TWinControl::Update()
{
    if (handle_ != nullptr)
        UpdateWindow(handle_);
}

void TWinControl::Repaint()
{
    Invalidate();
    Update();
}

void TWinControl::SetDoubleBuffered(bool value)
{
    if (value == doubleBuffered_)
        return;
    doubleBuffered_ = value;
    Perform(CM_DOUBLEBUFFEREDCHANGED);
    Invalidate();
}

void TWinControl::SetParentBackground(bool value)
{
    if (value == ParentBackground())
        return;
    controlStyle_ =
        value ? (controlStyle_ | csParentBackground) : (controlStyle_ & ~csParentBackground);
    Invalidate();
}

bool TWinControl::Ctl3D() const
{
    return parentCtl3D_ && Parent() != nullptr ? Parent()->Ctl3D() : ctl3D_;
}

void TWinControl::SetCtl3D(bool value)
{
    ctl3D_ = value;
    parentCtl3D_ = false;
}

void TWinControl::SetParentCtl3D(bool value)
{
    // Leaving the parent's flag keeps the flag it had.
    if (!value && parentCtl3D_)
        ctl3D_ = Ctl3D();
    parentCtl3D_ = value;
}

void TWinControl::WMEraseBkgnd(TMessage& message)
{
    // Double-buffered controls erase only into their memory DC (WParam == LParam); the erase
    // BeginPaint asks for on the screen would show as flicker.
    if (!doubleBuffered_ || message.WParam == static_cast<WPARAM>(message.LParam)) {
        const TRect r = ClientRect();
        FillRect(reinterpret_cast<HDC>(message.WParam), &r, brush_.Handle());
    }
    message.Result = 1;
}

void TWinControl::WMPaint(TMessage& message)
{
    if (!doubleBuffered_ || message.WParam != 0) {
        if (!(controlState_ & csCustomPaint) && controls_.empty())
            DefaultHandler(message);
        else
            PaintHandler(message);
        return;
    }
    const TRect client = ClientRect();
    const int width = std::max<int>(client.right, 1), height = std::max<int>(client.bottom, 1);
    rt::TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(rt::TWindowDC().Get(), width, height));
    rt::TMemoryDC memory(CreateCompatibleDC(nullptr));
    const rt::TSelectObject selected(memory.Get(), bitmap.Get());
    const rt::TPaintDC paint(handle_);
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get()),
            reinterpret_cast<LPARAM>(memory.Get()));
    message.WParam = reinterpret_cast<WPARAM>(memory.Get());
    WMPaint(message);
    message.WParam = 0;
    BitBlt(paint.Get(), 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
}

void TWinControl::PaintHandler(TMessage& message)
{
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    std::optional<rt::TPaintDC> paint;
    if (dc == nullptr)
        dc = paint.emplace(handle_).Get();
    {
        rt::TSavedDC saved(dc);
        int clip = SIMPLEREGION;
        for (TControl* control : controls_) {
            if (dynamic_cast<TWinControl*>(control) != nullptr || !control->Visible() ||
                !(control->ControlStyle() & csOpaque))
                continue;
            // Opaque windowless children cover their part: the window need not paint it.
            clip = ExcludeClipRect(dc, control->Left(), control->Top(),
                                   control->Left() + control->Width(),
                                   control->Top() + control->Height());
            if (clip == NULLREGION)
                break;
        }
        if (clip != NULLREGION)
            PaintWindow(dc);
    }
    PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC dc)
{
    TMessage message{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(message);
}

void TWinControl::PaintControls(HDC dc, TControl* first)
{
    size_t start = 0;
    if (first != nullptr) {
        const auto found = std::find(controls_.begin(), controls_.end(), first);
        if (found != controls_.end())
            start = static_cast<size_t>(found - controls_.begin());
    }
    for (size_t i = start; i < controls_.size(); ++i) {
        TControl* control = controls_[i];
        if (dynamic_cast<TWinControl*>(control) != nullptr || !control->Visible())
            continue;
        const TRect r = control->BoundsRect();
        if (!RectVisible(dc, &r))
            continue;
        const rt::TSavedDC saved(dc);
        POINT origin;
        GetWindowOrgEx(dc, &origin);
        SetWindowOrgEx(dc, origin.x - r.left, origin.y - r.top, nullptr);
        IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
        control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc));
    }
}

void TWinControl::WMPrintClient(TMessage& message)
{
    if ((message.LParam & PRF_CHECKVISIBLE) && !Visible()) {
        DefaultHandler(message);
        return;
    }
    TMessage paint{WM_PAINT, message.WParam, 0, 0};
    const UINT savedState = controlState_;
    controlState_ |= csCustomPaint;
    PaintHandler(paint);
    controlState_ = savedState;
    message.Result = 1;
}

void TWinControl::WMSetCursor(TMessage& message)
{
    if (LOWORD(message.LParam) == HTCLIENT && reinterpret_cast<HWND>(message.WParam) == handle_) {
        TCursor cursor = Screen().Cursor();
        if (cursor == crDefault) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(handle_, &p);
            const TControl* control = ControlAtPos(p, false);
            cursor = control != nullptr ? control->Cursor() : Cursor();
        }
        if (cursor != crDefault) {
            ::SetCursor(Screen().Cursors(cursor));
            message.Result = 1;
            return;
        }
    }
    DefaultHandler(message);
}

// --- TCustomControl ------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), canvas_(this)
{
}

void TCustomControl::Dispatch(TMessage& message)
{
    if (message.Msg == WM_PAINT) {
        controlState_ |= csCustomPaint;
        const auto painted = rt::ScopeExit([this] { controlState_ &= ~csCustomPaint; });
        TWinControl::Dispatch(message);
        return;
    }
    TWinControl::Dispatch(message);
}

void TCustomControl::PaintWindow(HDC dc)
{
    detail::PaintOnCanvas(canvas_, dc, [this] { Paint(); });
}

} // namespace forms
