// Dragging one control onto another: the source holds the mouse capture, finds the control
// under the cursor at each move and asks it whether it takes the source.
#include "forms/framework/controls.h"

#include "forms/framework/controls_internal.h"

namespace forms {

namespace {

struct TDrag {
    TControl* Source = nullptr;
    TControl* Target = nullptr;
    bool Accepted = false;
    POINT At{}; // screen
};

// One drag at a time per thread, as there is one mouse capture.
TDrag& Drag()
{
    thread_local TDrag drag;
    return drag;
}

// The control at a screen point: the framework's window there (or the nearest one above it)
// and, inside it, the visible windowless child at the point.
TControl* DragTargetAt(POINT at)
{
    TWinControl* windowed = nullptr;
    for (HWND window = WindowFromPoint(at); window != nullptr && windowed == nullptr;
         window = GetParent(window))
        windowed = TWinControl::FindControl(window);
    if (windowed == nullptr)
        return nullptr;
    if (TControl* inner =
            windowed->ControlAtPos(windowed->ScreenToClient(TPoint{at.x, at.y}), false))
        return inner;
    return windowed;
}

void AskTarget(TControl* source, TControl* target, POINT at, TDragState state, bool& accept)
{
    const TPoint point = target->ScreenToClient(TPoint{at.x, at.y});
    target->DragOver(source, point.x, point.y, state, accept);
}

} // namespace

namespace detail {

void DragControlGone(TControl* control)
{
    TDrag& drag = Drag();
    if (drag.Target == control) {
        drag.Target = nullptr;
        drag.Accepted = false;
    }
    if (drag.Source == control)
        drag = TDrag{};
}

bool DragMessage(TControl* control, TMessage& message)
{
    TDrag& drag = Drag();
    if (drag.Source != control)
        return false;
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        const TPoint at = control->ClientToScreen(TPoint{message.XPos(), message.YPos()});
        drag.At = at;
        TControl* target = DragTargetAt(at);
        bool ignored = false;
        TDragState state = dsDragMove;
        if (target != drag.Target) {
            if (drag.Target != nullptr)
                AskTarget(control, drag.Target, at, dsDragLeave, ignored);
            drag.Target = target;
            state = dsDragEnter;
        }
        drag.Accepted = false;
        if (drag.Source != control)
            return true; // a handler ended the drag
        if (target != nullptr && drag.Target == target)
            AskTarget(control, target, at, state, drag.Accepted);
        ::SetCursor(Screen().Cursors(drag.Accepted ? control->DragCursor() : crNoDrop));
        return true;
    }
    case WM_LBUTTONUP:
        control->EndDrag(true);
        return true;
    case WM_KEYDOWN:
        if (message.WParam == VK_ESCAPE) {
            control->EndDrag(false);
            return true;
        }
        return false;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        control->EndDrag(false);
        return false;
    default:
        // Other buttons and clicks do nothing while the drag lasts.
        return message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST;
    }
}

bool CancelDragOnEscape(const MSG& msg)
{
    TControl* source = Drag().Source;
    if (source == nullptr || msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE)
        return false;
    source->EndDrag(false);
    return true;
}

} // namespace detail

void TControl::BeginDrag()
{
    if (dragKind_ != dkDrag || Dragging())
        return;
    if (Drag().Source != nullptr)
        Drag().Source->EndDrag(false);
    if (OnStartDrag)
        OnStartDrag(this);
    TDrag& drag = Drag();
    drag = TDrag{};
    drag.Source = this;
    GetCursorPos(&drag.At);
    SetMouseCapture(true);
    ::SetCursor(Screen().Cursors(crNoDrop));
}

bool TControl::Dragging() const
{
    return Drag().Source == this;
}

void TControl::EndDrag(bool drop)
{
    TDrag drag = Drag();
    if (drag.Source != this)
        return;
    Drag() = TDrag{};
    SetMouseCapture(false);
    TControl* target = drop && drag.Accepted ? drag.Target : nullptr;
    bool ignored = false;
    if (target == nullptr && drag.Target != nullptr)
        AskTarget(this, drag.Target, drag.At, dsDragLeave, ignored);
    TPoint point{0, 0};
    if (target != nullptr) {
        point = target->ScreenToClient(TPoint{drag.At.x, drag.At.y});
        target->DragDrop(this, point.x, point.y);
    }
    if (OnEndDrag)
        OnEndDrag(this, target, point.x, point.y);
}

void TControl::DragOver(TControl* source, int x, int y, TDragState state, bool& accept)
{
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TControl* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

} // namespace forms
